"""Opens the analytics report in headless Chromium from its file alone (no server: the studio
opens it offline) and checks that every chart is drawn where a reader sees it: decoded, laid out
at a readable size, not covered by another element, and not a blank image. Saves a screenshot of
the whole page to look at.

Usage: report_page_check.py REPORT.html SCREENSHOT.png
Exits 77 (skipped) when there is no chromium."""
import base64
import json
import os
import pathlib
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import cdp  # noqa: E402

SKIPPED = 77

# For each chart: its title, how it is laid out, whether the reader would see it there, and how
# many of its pixels are not the page's white (drawn in a canvas from the decoded image).
CHARTS = """(() => {
  const width = document.documentElement.clientWidth;
  return [...document.querySelectorAll('figure img')].map(img => {
    img.scrollIntoView({block: 'center'});
    const r = img.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    let inked = 0;
    if (c.width && c.height) {
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < px.length; i += 4)
        if (px[i] < 235 || px[i + 1] < 235 || px[i + 2] < 235) inked++;
      inked /= c.width * c.height;
    }
    return {title: img.alt, complete: img.complete, natural: img.naturalWidth, shown: r.width,
            visible: hit === img, inked: inked, right: r.right, page: width};
  });
})()"""


TILE = 4000


def save_strips(strips, width, height, shot):
    """One picture of the strips, top to bottom (Debian's Pillow comes with matplotlib); without
    Pillow, each strip in a file of its own beside `shot`."""
    try:
        from PIL import Image
    except ImportError:
        stem, ext = os.path.splitext(shot)
        for i, data in enumerate(strips):
            with open(shot if i == 0 else "%s-%d%s" % (stem, i + 1, ext), "wb") as f:
                f.write(data)
        return
    import io
    page = Image.new("RGB", (width, height), "white")
    for i, data in enumerate(strips):
        page.paste(Image.open(io.BytesIO(data)).convert("RGB"), (0, i * TILE))
    page.save(shot)


def main():
    page, shot = sys.argv[1], sys.argv[2]
    if not cdp.find_chromium():
        print("skipped: no chromium")
        return SKIPPED
    browser = cdp.Browser(1280, 900)
    try:
        browser.navigate(pathlib.Path(page).resolve().as_uri())
        if not browser.wait_for("document.readyState === 'complete' && document.images.length > 0", 30):
            print("the report did not load")
            return 1
        charts = browser.evaluate(CHARTS)
        failures = []
        for c in charts:
            if not (c["complete"] and c["natural"] > 0):
                failures.append("%s: the image does not decode" % c["title"])
            elif c["shown"] < 300 or c["right"] > c["page"] + 1:
                failures.append("%s: laid out %d px wide, past the page's %d px or too small to read"
                                % (c["title"], c["shown"], c["page"]))
            elif not c["visible"]:
                failures.append("%s: covered by another element" % c["title"])
            elif c["inked"] < 0.02:
                failures.append("%s: blank (%.1f %% of its pixels drawn)" % (c["title"], 100 * c["inked"]))
        height = browser.evaluate("document.documentElement.scrollHeight")
        browser.send("Emulation.setDeviceMetricsOverride", width=1280, height=height, deviceScaleFactor=1,
                     mobile=False)
        browser.evaluate("window.scrollTo(0, 0)")
        # The software renderer draws at most about 8000 px at once (past that the picture starts
        # again from the top): the page is taken in strips and put together.
        strips = []
        for top in range(0, height, TILE):
            clip = {"x": 0, "y": top, "width": 1280, "height": min(TILE, height - top), "scale": 1}
            strips.append(base64.b64decode(browser.send("Page.captureScreenshot", format="png", clip=clip,
                                                        captureBeyondViewport=True)["data"]))
        save_strips(strips, 1280, height, shot)
        print(json.dumps(charts, indent=1))
        print("screenshot of the whole page (%d px tall): %s" % (height, shot))
        for f in failures:
            print(f)
        return 1 if failures or not charts else 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
