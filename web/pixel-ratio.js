// Drawing at a phone's full device pixel ratio (3) costs 2.25 times the pixels of ratio 2 for
// nothing a player sees: SDL sizes the canvas by this figure, so it is capped here
// (Module.arcparkMaxPixelRatio, set by the page) and the browser scales the canvas up.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == "number" && devicePixelRatio) || 1.0;
    var cap = Module["arcparkMaxPixelRatio"];
    return cap > 0 ? Math.min(ratio, cap) : ratio;
  },
});
