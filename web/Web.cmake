# The browser build (ARCPARK_PLATFORM=web, configured by scripts/web): the game as arcpark.js and
# arcpark.wasm, its content packed into arcpark.data, and the page around it. web/make_site.py
# names the three after the build and puts them with the page, the service worker and the
# manifest in ARCPARK_WEB_OUTPUT.
set(ARCPARK_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page and the game go")
set(ARCPARK_REMOTE_SETTINGS_URL "" CACHE STRING
    "Remote-settings address the browser build ships with (empty: the one in content/config/build.json)")
set(ARCPARK_WEB_MAX_PIXEL_RATIO 2 CACHE STRING
    "Highest device pixel ratio the canvas renders at; a denser screen upscales it")
set(page ${CMAKE_SOURCE_DIR}/web)
set(linked ${CMAKE_BINARY_DIR}/linked)

# The content as the page packs it: fonts cut to the game's characters, sounds as Ogg Vorbis.
set(staged ${CMAKE_BINARY_DIR}/content)
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.cpp
     ${CMAKE_SOURCE_DIR}/services/*.cpp ${CMAKE_SOURCE_DIR}/debug/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.cpp)
set(stage_args --source ${CMAKE_SOURCE_DIR}/content --out ${staged} --stamp ${CMAKE_BINARY_DIR}/content.stamp)
if(NOT ARCPARK_REMOTE_SETTINGS_URL STREQUAL "")
  list(APPEND stage_args --remote-settings-url ${ARCPARK_REMOTE_SETTINGS_URL})
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/content.stamp
  COMMAND Python3::Interpreter ${page}/stage_content.py ${stage_args}
  DEPENDS ${web_content} ${text_sources} ${page}/stage_content.py
  COMMENT "Staging the browser's content")
add_custom_target(arcpark_content DEPENDS ${CMAKE_BINARY_DIR}/content.stamp)
add_dependencies(arcpark arcpark_content)

set_target_properties(arcpark PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${linked})
# Small code first: the module is most of a first visit's bytes.
target_compile_options(arcengine PRIVATE -Oz)
target_compile_options(arcgame PRIVATE -Oz)
target_compile_options(arcpark PRIVATE -Oz)
target_link_options(arcpark PRIVATE
  -Oz
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  # SDL's audio calls these runtime functions; a file, as their names start with "$".
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${page}/library-functions.json
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_main','_ArcParkDumpPrefs','_ArcParkLayout']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','ccall','addRunDependency','removeRunDependency']"
  --js-library ${page}/pixel-ratio.js
  --pre-js ${page}/arcpark.js
  --preload-file ${staged}@/content)
set_property(TARGET arcpark APPEND PROPERTY LINK_DEPENDS ${page}/arcpark.js ${page}/pixel-ratio.js
             ${CMAKE_BINARY_DIR}/content.stamp)

# Icons drawn by the same tool as the desktop's; the maskable one fills its whole square.
set(icons)
foreach(size 192 512)
  add_custom_command(OUTPUT ${ARCPARK_WEB_OUTPUT}/icon-${size}.png
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/draw_images.py icon
      ${ARCPARK_WEB_OUTPUT}/icon-${size}.png ${size}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/draw_images.py)
  list(APPEND icons ${ARCPARK_WEB_OUTPUT}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${ARCPARK_WEB_OUTPUT}/icon-maskable-512.png
  COMMAND Python3::Interpreter ${page}/maskable_icon.py ${ARCPARK_WEB_OUTPUT}/icon-maskable-512.png 512
  DEPENDS ${page}/maskable_icon.py ${CMAKE_SOURCE_DIR}/tools/draw_images.py)
list(APPEND icons ${ARCPARK_WEB_OUTPUT}/icon-maskable-512.png)

# The page, the service worker and the manifest around the build's files; Debian's python, which
# has brotli, for the files' precompressed forms.
find_program(ARCPARK_SITE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARCPARK_SITE_PYTHON)
  set(ARCPARK_SITE_PYTHON ${Python3_EXECUTABLE})
endif()
file(GLOB screenshots CONFIGURE_DEPENDS ${page}/screenshots/*.png)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${ARCPARK_SITE_PYTHON} ${page}/make_site.py --linked ${linked} --page ${page} --out ${ARCPARK_WEB_OUTPUT}
    --max-pixel-ratio ${ARCPARK_WEB_MAX_PIXEL_RATIO}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS arcpark ${linked}/arcpark.js ${page}/make_site.py ${page}/index.html ${page}/sw.js
    ${page}/manifest.webmanifest ${screenshots}
  COMMENT "Putting the site together")
add_custom_target(arcpark_page ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp ${icons})
