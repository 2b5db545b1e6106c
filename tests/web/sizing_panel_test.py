#!/usr/bin/python3
"""The page's "Find a cylinder" panel in headless Chromium against pistra-server on a free
local port: a selection lists the cylinders that fit, choosing one draws it as if typed, the
force chart is there and labelled, everything works from the keyboard, and axe-core finds no
violation.

Every wait has a time limit; the server and the browser are ended by the test itself.
Usage: sizing_panel_test.py --server BIN --catalog DIR [--screenshot PNG]
"""

import argparse
import json
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import os

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
WAIT = 30  # seconds for anything the page does (the sanitizer build is slow)
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vendor", "axe-core", "axe.min.js")


class Server:
    """pistra-server on a free port of 127.0.0.1, ended by stop()."""

    def __init__(self):
        self.log = tempfile.NamedTemporaryFile(prefix="pistra-server-", suffix=".log")
        self.process = subprocess.Popen(
            [ARGS.server, "--data", ARGS.catalog, "--listen", "127.0.0.1:0", "--threads", "2"],
            stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + WAIT
        self.address = None
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log.name, "rb") as f:
                match = re.search(rb"serving .* on (http://127\.0\.0\.1:\d+)", f.read())
            if match:
                self.address = match.group(1).decode()
                break
            time.sleep(0.05)
        if not self.address:
            self.stop()
            raise RuntimeError("pistra-server did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class SizingPanelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        cls.profile = tempfile.mkdtemp(prefix="pistra-chromium-")
        for flag in ("--headless", "--no-sandbox", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-dev-shm-usage", "--window-size=1280,900",
                     f"--user-data-dir={cls.profile}"):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
            cls.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            cls.server.stop()
            raise
        cls.driver.set_page_load_timeout(WAIT)
        cls.driver.set_script_timeout(WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.server.stop()

    def setUp(self):
        self.driver.get_log("browser")
        self.driver.get(self.server.address + "/")
        self.wait_for(lambda d: len(Select(self.element("#sz-mount")).options) > 1,
                      "the panel's mounts")

    def tearDown(self):
        # A refusal the page asks for on purpose shows as a failed load; nothing else may fail.
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"
                  and "status of 4" not in e["message"]]
        self.assertEqual(errors, [], "the browser console shows errors")

    def wait_for(self, condition, what):
        try:
            return WebDriverWait(self.driver, WAIT, poll_frequency=0.1).until(condition)
        except TimeoutException:
            self.fail(f"timed out waiting for: {what}")

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def fill(self, values):
        for name, value in values.items():
            field = self.element(f"#sz-{name}")
            field.clear()
            field.send_keys(value)

    def candidates(self):
        return [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, ".sz-table tbody th")]

    def find(self):
        self.element(".sz-form button[type=submit]").click()
        self.wait_for(lambda d: self.element("#sz-status").get_attribute("data-kind") in ("ok", "error"),
                      "the selection's answer")

    def test_selection_lists_the_cylinders_that_fit(self):
        self.assertIn("(lbf)", self.element("label[for=sz-load]").text)
        self.fill({"load": "45", "pressure": "87", "stroke": "4"})
        Select(self.element("#sz-mount")).select_by_value("D01")
        self.find()
        self.assertEqual(self.element("#sz-status").get_attribute("data-kind"), "ok")
        found = self.candidates()
        # The smallest bore that takes 45 lbf at 87 psi within the 0.7 load factor comes first,
        # as pistra-cli select lists them.
        self.assertEqual(found[0], "1062D01-04A")
        self.assertTrue(all(pn.endswith("-04A") and pn[4:7] == "D01" for pn in found), found)
        self.assertIn("0875D01-04A: load ratio", self.element(".sz-near").text)
        # A load nothing can push: none fits, the nearest say why.
        self.fill({"load": "5000"})
        self.find()
        self.assertIn("No cylinder", self.element("#sz-status").text)
        self.assertFalse(self.element(".sz-near").get_attribute("hidden"))
        # A value the server cannot take is named and marked.
        self.fill({"pressure": "-5"})
        self.find()
        self.assertIn("pressure", self.element("#sz-status").text)
        self.assertEqual(self.element("#sz-pressure").get_attribute("aria-invalid"), "true")

    def test_choosing_a_candidate_draws_it_and_charts_it(self):
        self.fill({"load": "45", "pressure": "87", "stroke": "4"})
        Select(self.element("#sz-mount")).select_by_value("D02")
        self.find()
        first = self.candidates()[0]
        self.element(f".sz-choose[data-pn='{first}']").click()
        # Drawn as if typed: the field holds it and the drawing carries its title.
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == first, "the part number")
        self.wait_for(lambda d: first in d.execute_script(
            "const s = document.querySelector('#view svg'); return s ? s.textContent : '';"),
            "the drawing of the chosen part")
        # The chart: an SVG image named by its title and description, both lines, the load,
        # the rated range, labelled axes.
        svg = self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".sz-chart svg"), "the chart")[0]
        self.assertEqual(svg.get_attribute("role"), "img")
        labels = svg.get_attribute("aria-labelledby").split()
        title = self.driver.execute_script("return document.getElementById(arguments[0]).textContent", labels[0])
        desc = self.driver.execute_script("return document.getElementById(arguments[0]).textContent", labels[1])
        self.assertEqual(title, f"Force against pressure of {first}")
        self.assertIn("Extending:", desc)
        self.assertIn("Retracting:", desc)
        self.assertIn("Required load 45.0 lbf", desc)
        self.assertIn("Rated range 10.0 to 250.0 psi", desc)
        for cls in ("sz-extend", "sz-retract", "sz-load", "sz-rated"):
            self.assertTrue(svg.find_elements(By.CSS_SELECTOR, "." + cls), cls)
        axis = " ".join(t.text for t in svg.find_elements(By.CSS_SELECTOR, ".sz-label"))
        self.assertIn("pressure (psi)", axis)
        self.assertIn("force (lbf)", axis)
        facts = self.element(".sz-facts").text
        self.assertIn("Longest safe stroke", facts)
        self.assertIn("Air per cycle", facts)
        if ARGS.screenshot:  # the README's picture of the panel
            self.driver.set_window_size(1280, 2400)
            try:
                self.element("#sizing").screenshot(ARGS.screenshot)
            finally:
                self.driver.set_window_size(1280, 900)

    def test_keyboard_alone_and_millimetres(self):
        # The page set to millimetres: the panel asks in N, bar and mm.
        self.driver.find_element(By.CSS_SELECTOR, 'input[name="units"][value="mm"]').click()
        load = self.element("#sz-load")
        load.click()
        self.wait_for(lambda d: "(N)" in self.element("label[for=sz-load]").text, "units in N")
        load.send_keys("200")
        load.send_keys(Keys.TAB, "6")        # pressure, bar
        self.driver.switch_to.active_element.send_keys(Keys.TAB, "100")  # stroke, mm
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.wait_for(lambda d: self.candidates(), "candidates")
        self.assertIn("03P", self.element("#sz-status").text)
        # Tab to the first Draw button and press it.
        for _ in range(60):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            if self.driver.switch_to.active_element.get_attribute("class") == "sz-choose":
                break
        button = self.driver.switch_to.active_element
        self.assertEqual(button.get_attribute("class"), "sz-choose")
        pn = button.get_attribute("data-pn")
        button.send_keys(Keys.ENTER)
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == pn, "drawn from the keyboard")
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".sz-chart svg"), "the chart")
        self.assertIn("pressure (bar)", self.element(".sz-chart svg").text)

    def messages(self, lang):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web",
                               "messages", f"{lang}.json"), encoding="utf-8") as f:
            return json.load(f)

    def axe_violations(self):
        with open(AXE, encoding="utf-8") as f:
            self.driver.execute_script(f.read())
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document.getElementById('sizing')).then((r) => done(r.violations.map((v) =>"
            " v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),"
            " (e) => done(['axe failed: ' + e]));")

    def columns(self):
        return [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, ".sz-table thead th")][:5]

    COLUMNS = ("sizing.colPart", "sizing.colLoadRatio", "sizing.airPerCycle", "sizing.colBuckling",
               "sizing.colStop")

    def test_the_panel_speaks_the_page_language(self):
        english = self.messages("en")
        # Opened in a language: the heading, the labels with their units, the table's columns
        # and the status of a selection are that language's messages.
        for lang, heading, column in (("de", "Zylinder finden", "Knicksicherheit"),
                                      ("fr", "Trouver un vérin", "Marge au flambage")):
            with self.subTest(lang=lang):
                words = self.messages(lang)
                self.driver.get(self.server.address + f"/?lang={lang}")
                self.wait_for(lambda d: self.element("#sz-heading").text == heading,
                              f"the panel's heading in {lang}")
                self.assertEqual(self.element("label[for=sz-load]").text,
                                 words["sizing.load"].replace("{unit}", "lbf"))
                self.fill({"load": "45", "pressure": "87", "stroke": "4"})
                self.find()
                found = self.candidates()
                self.assertGreater(len(found), 1)
                self.assertEqual(self.columns(), [words[name] for name in self.COLUMNS])
                self.assertEqual(self.columns()[3], column)
                self.assertNotEqual(column, english["sizing.colBuckling"])
                self.assertEqual(self.element("#sz-status").text, words["sizing.manyFit"]
                                 .replace("{count}", str(len(found))).replace("{stroke}", "04A"))
                self.assertEqual(self.axe_violations(), [], f"axe in {lang}")
        # Switched on the page: what the panel has already shown (the rows' buttons, the
        # chart, its status) is said again in the new language.
        self.driver.get(self.server.address + "/")
        self.fill({"load": "45", "pressure": "87", "stroke": "4"})
        self.find()
        first = self.candidates()[0]
        self.element(f".sz-choose[data-pn='{first}']").click()
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".sz-chart svg"), "the chart")
        german = self.messages("de")
        Select(self.element("#lang")).select_by_value("de")
        self.wait_for(lambda d: self.element("#sz-heading").text == german["sizing.heading"],
                      "the panel in German")
        self.assertEqual(self.columns(), [german[name] for name in self.COLUMNS])
        self.assertEqual(self.element(f".sz-choose[data-pn='{first}']").get_attribute("aria-label"),
                         german["sizing.drawPn"].replace("{pn}", first))
        title = self.driver.execute_script("return document.getElementById('sz-chart-title').textContent")
        self.assertEqual(title, german["sizing.chartTitle"].replace("{pn}", first))
        self.assertIn(german["sizing.axisPressure"].replace("{unit}", "psi"),
                      self.element(".sz-chart svg").text)
        self.assertIn(german["sizing.factStroke"], self.element(".sz-facts").text)
        self.assertTrue(self.element(".sz-part-status").text.startswith(f"{first} bei "))
        self.assertEqual(self.axe_violations(), [], "axe after switching to German")

    def test_axe_finds_no_violations(self):
        self.fill({"load": "45", "pressure": "87", "stroke": "4"})
        self.find()
        self.element(".sz-choose").click()
        self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, ".sz-chart svg"), "the chart")
        self.assertEqual(self.axe_violations(), [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--catalog"):
        parser.add_argument(name, required=True)
    parser.add_argument("--screenshot", help="PNG to write of the panel with a chart")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
