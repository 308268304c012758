# The browser build (ARCPARK_PLATFORM=web, configured by scripts/web): the game as arcpark.js and
# arcpark.wasm, its content packed into arcpark.data, and the page around it, all in
# ARCPARK_WEB_OUTPUT.
set(ARCPARK_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page and the game go")
set(page ${CMAKE_SOURCE_DIR}/web)
set_target_properties(arcpark PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ARCPARK_WEB_OUTPUT})
target_link_options(arcpark PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  # SDL's audio calls these runtime functions; a file, as their names start with "$".
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${page}/library-functions.json
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_main','_ArcParkDumpPrefs']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','ccall','addRunDependency','removeRunDependency']"
  --pre-js ${page}/arcpark.js
  --preload-file ${CMAKE_SOURCE_DIR}/content@/content)
set_property(TARGET arcpark APPEND PROPERTY LINK_DEPENDS ${page}/arcpark.js)
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET arcpark APPEND PROPERTY LINK_DEPENDS ${web_content})

# The page, the service worker and the manifest; icons drawn by the same tool as the desktop's.
set(page_files index.html sw.js manifest.webmanifest)
set(page_outputs)
foreach(f ${page_files})
  add_custom_command(OUTPUT ${ARCPARK_WEB_OUTPUT}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${page}/${f} ${ARCPARK_WEB_OUTPUT}/${f}
    DEPENDS ${page}/${f})
  list(APPEND page_outputs ${ARCPARK_WEB_OUTPUT}/${f})
endforeach()
foreach(size 192 512)
  add_custom_command(OUTPUT ${ARCPARK_WEB_OUTPUT}/icon-${size}.png
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/draw_images.py icon
      ${ARCPARK_WEB_OUTPUT}/icon-${size}.png ${size}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/draw_images.py)
  list(APPEND page_outputs ${ARCPARK_WEB_OUTPUT}/icon-${size}.png)
endforeach()
add_custom_target(arcpark_page ALL DEPENDS ${page_outputs})
