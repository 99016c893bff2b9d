#!/usr/bin/python3
"""Opens a page in headless Chromium and reports what a reader would see.

    pagecheck.py PAGE WIDTHxHEIGHT [--dark] [--mobile] [--screenshot FILE [--full]]

The browser is driven over its DevTools protocol on a pair of pipes (no
port, nothing on the network), from a fresh profile that is removed at the
end. Prints one "name value" line per fact: the layout and scroll widths, the
page's title, heading and update line, whether the stale warning shows, the
background colour, and for every picture whether it decoded and at which
size. --screenshot writes a PNG of the window (--full: of the whole page);
--mobile lays the page out as a phone does, with two device pixels to a CSS
pixel. The whole run has a time limit; exit status 0 when the facts were
gathered, 1 otherwise (the reason on standard error).
"""

import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
LIMIT_SECONDS = 60

# Runs in the page through the protocol; the page itself carries no script.
FACTS = r"""
(async () => {
  const facts = [];
  const put = (name, value) => facts.push([name, String(value)]);
  const text = (sel) => {
    const e = document.querySelector(sel);
    return e ? e.textContent.replace(/\s+/g, " ").trim() : "";
  };
  const root = document.documentElement;
  put("layout_width", window.innerWidth);
  put("scroll_width", Math.max(root.scrollWidth, document.body.scrollWidth));
  put("title", document.title.replace(/\s+/g, " ").trim());
  put("heading", text("h1"));
  put("updated", text(".updated"));
  put("body_class", document.body.className);
  put("scripts", document.scripts.length);
  const warning = document.querySelector(".warning");
  const shown = warning && getComputedStyle(warning).display !== "none" &&
      warning.getBoundingClientRect().height > 0;
  put("warning_visible", shown ? 1 : 0);
  const problems = document.querySelector(".problems");
  const problems_shown = problems && getComputedStyle(problems).display !== "none" &&
      problems.getBoundingClientRect().height > 0;
  put("problems_visible", problems_shown ? 1 : 0);
  put("background", getComputedStyle(document.body).backgroundColor);
  const glance = document.querySelector(".glance");
  // What shows: a hidden row is left out.
  put("glance", glance ? glance.innerText.replace(/\s+/g, " ").trim() : "");
  put("glance_bottom", glance ? Math.round(glance.getBoundingClientRect().bottom) : -1);
  for (const img of document.images) {
    put("alt " + img.getAttribute("src"), img.alt.replace(/\s+/g, " ").trim());
    let decoded = 0;
    try { await img.decode(); decoded = 1; } catch (e) { decoded = 0; }
    const box = img.getBoundingClientRect();
    put("image " + img.getAttribute("src"),
        "decoded=" + decoded + " natural=" + img.naturalWidth + "x" + img.naturalHeight +
        " attributes=" + img.getAttribute("width") + "x" + img.getAttribute("height") +
        " shown=" + Math.round(box.width) + "x" + Math.round(box.height) +
        " right=" + Math.round(box.right));
  }
  return JSON.stringify(facts);
})()
"""


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="pagecheck-")
        # Chromium's own messages, shown only when the check fails.
        self.log = tempfile.TemporaryFile()
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The protocol pipes are the child's descriptors 3 (commands in) and 4;
        # moved out of the way first, as either may be 3 or 4 already.
        def arrange():
            commands = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD_CLOEXEC, 10)
            answers = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD_CLOEXEC, 10)
            os.dup2(commands, 3)
            os.dup2(answers, 4)
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--hide-scrollbars", "--mute-audio",
             "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log,
            preexec_fn=arrange, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.deadline = time.monotonic() + LIMIT_SECONDS

    def messages(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace").splitlines()[-20:]

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
        self.log.close()

    def message(self):
        while b"\0" not in self.pending:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no answer from Chromium within %d s" % LIMIT_SECONDS)
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its protocol pipe")
            self.pending += chunk
        raw, self.pending = self.pending.split(b"\0", 1)
        return json.loads(raw)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        while True:
            answer = self.message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def await_event(self, method, session):
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    del self.events[i]
                    return event
            self.events.append(self.message())


def main(argv):
    args = argv[1:]
    if len(args) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    page, size = os.path.abspath(args[0]), args[1]
    width, height = (int(n) for n in size.split("x"))
    dark = "--dark" in args
    mobile = "--mobile" in args
    shot = args[args.index("--screenshot") + 1] if "--screenshot" in args else None
    full = "--full" in args

    browser = Browser()
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.send("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        browser.send("Page.enable", session=session)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 2 if mobile else 1,
                      "mobile": mobile}, session)
        browser.send("Emulation.setEmulatedMedia",
                     {"features": [{"name": "prefers-color-scheme",
                                    "value": "dark" if dark else "light"}]}, session)
        browser.send("Page.navigate", {"url": "file://" + page}, session)
        browser.await_event("Page.loadEventFired", session)
        result = browser.send("Runtime.evaluate",
                              {"expression": FACTS, "awaitPromise": True, "returnByValue": True},
                              session)
        if "exceptionDetails" in result:
            raise RuntimeError("the checks failed in the page: %s" % result["exceptionDetails"])
        for name, value in json.loads(result["result"]["value"]):
            print(name, value)
        if shot:
            metrics = browser.send("Page.getLayoutMetrics", session=session)
            content = metrics["cssContentSize"]
            picture = browser.send("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": width,
                         "height": max(height, int(content["height"])) if full else height,
                "scale": 1}}, session)
            with open(shot, "wb") as out:
                out.write(base64.b64decode(picture["data"]))
    except Exception as failure:  # pylint: disable=broad-except
        print("pagecheck: %s" % failure, file=sys.stderr)
        for line in browser.messages():
            print("chromium: " + line, file=sys.stderr)
        return 1
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
