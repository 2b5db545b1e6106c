#!/usr/bin/python3
"""The configurator page in headless Chromium against pistra-server on a free local port.

Every wait has a time limit; the server and the browser are ended by the test itself.
Usage: page_test.py --server BIN --cli BIN --tables BIN --catalog DIR --screenshot PNG
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
WAIT = 30  # seconds for anything the page does (the sanitizer build is slow)


class Server:
    """pistra-server on a free port of 127.0.0.1, ended by stop()."""

    def __init__(self):
        # The request log goes to a file: a pipe nobody reads would stop the server once full.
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
            with open(self.log.name, "rb") as f:
                raise RuntimeError("pistra-server did not start: " + f.read().decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def cli(*args):
    return subprocess.run([ARGS.cli, "--data", ARGS.catalog, *args], capture_output=True,
                          timeout=120)


def title_in_dxf(pn, units):
    """Where the DXF of `pn` puts its title text, and the text's height."""
    import ezdxf  # Debian's python3-ezdxf, as the DXF tests use
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "d.dxf")
        made = cli("draw", pn, "--dxf", path, "--units", units)
        if made.returncode != 0:
            raise RuntimeError(made.stderr.decode(errors="replace"))
        for text in ezdxf.readfile(path).modelspace().query("TEXT"):
            if text.dxf.text == pn:
                at = text.dxf.align_point if text.dxf.halign or text.dxf.valign else text.dxf.insert
                return at[0], at[1], text.dxf.height
    raise RuntimeError(f"no title {pn} in the DXF")


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="pistra-chromium-")
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 "--window-size=1280,900", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver, profile


class PageTest(unittest.TestCase):
    server = None
    driver = None

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="pistra-downloads-")
        cls.server = Server()
        try:
            cls.driver, cls.profile = start_browser(cls.downloads)
        except Exception:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
            shutil.rmtree(cls.profile, ignore_errors=True)
        if cls.server:
            cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.driver.get_log("browser")  # start each test with an empty console

    def tearDown(self):
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the browser console shows errors")

    # --- helpers ---

    def open(self, query=""):
        self.driver.get(self.server.address + "/" + query)
        self.wait_for(lambda d: d.execute_script(
            "return document.querySelectorAll('#bore option').length") > 0, "builder filled")

    def wait_for(self, condition, what):
        try:
            return WebDriverWait(self.driver, WAIT, poll_frequency=0.1).until(condition)
        except TimeoutException:
            self.fail(f"timed out waiting for: {what}")

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def drawing_text(self):
        return self.driver.execute_script(
            "const s = document.querySelector('#view svg'); return s ? s.textContent : '';")

    def wait_for_drawing_of(self, pn):
        self.wait_for(lambda d: pn in self.drawing_text(), f"a drawing titled {pn}")
        self.wait_for(lambda d: d.execute_script(
            "return !document.getElementById('view').hasAttribute('aria-busy')"), "drawn")

    def type_part_number(self, pn):
        field = self.element("#pn")
        field.clear()
        field.send_keys(pn)

    def status(self):
        return self.element("#pn-status").text

    def view_box(self):
        box = self.driver.execute_script(
            "return document.querySelector('#view svg').getAttribute('viewBox')")
        return [float(v) for v in box.split()]

    def query(self):
        return dict(re.findall(r"([a-z]+)=([^&]*)", self.driver.execute_script(
            "return location.search")))

    # --- the part number ---

    def test_typed_part_number_is_drawn_with_its_title(self):
        self.open()
        self.type_part_number("1500d01-01a")  # typed in lower case, upper-cased as typed
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.assertIn("1500D01-01A", self.drawing_text())
        self.assertEqual(self.query().get("pn"), "1500D01-01A")
        self.assertIn("1 1/2", self.element("#pn-explained").text)
        # The builder follows the typed number.
        self.assertEqual(Select(self.element("#bore")).first_selected_option.text[:4], "1500")
        self.assertEqual(Select(self.element("#mount")).first_selected_option.text[:3], "D01")
        self.assertEqual(self.element("#built-pn").text, "1500D01-01A")

    def test_refused_part_number_shows_its_error_text(self):
        self.open()
        # A blank is refused before the server is asked.
        self.type_part_number("1500D01 01A")
        self.wait_for(lambda d: "no blanks" in self.status(), "the blank refused")
        self.assertFalse(self.element("#pn-detail").is_displayed())
        for pn in ("9999D01-01A", "1500D13-01A", "1500D01-99A", "1500D01-01A-7Z", "1500D01-01A-77"):
            with self.subTest(pn=pn):
                checked = cli("check", pn)
                self.assertEqual(checked.returncode, 1, checked.stdout)
                said = (checked.stdout + checked.stderr).decode("utf-8", "replace")
                expected = re.search(r"error \d+: (.*)", said)
                self.assertTrue(expected, said)
                text = expected.group(1).strip()
                # Under the catalogue's text, the line that says which characters are wrong.
                at = re.search(r"\n  at: (.*)", said)
                self.assertTrue(at, said)
                detail = at.group(1).strip()
                self.type_part_number(pn)
                self.wait_for(lambda d: self.status() == text, f"the error text of {pn}")
                self.assertEqual(self.element("#pn-status").get_attribute("data-kind"), "error")
                self.wait_for(lambda d: self.element("#pn-detail").text == detail,
                              f"which characters of {pn} are wrong")
        self.assertIn("77 is not an option code", self.element("#pn-detail").text)
        # An accepted part number shows no such line.
        self.type_part_number("1500D01-01A")
        self.wait_for(lambda d: not self.element("#pn-detail").is_displayed(), "the detail gone")

    # --- the builder ---

    def test_builder_disables_what_the_desktop_tables_disable(self):
        self.open()
        tables = json.loads(subprocess.run([ARGS.tables], capture_output=True, check=True,
                                           timeout=60).stdout)
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))

        def disabled(select):
            return [i for i, o in enumerate(select.options) if not o.is_enabled()]

        # Rows the dialog is known by, whatever the tables say.
        known = {"0313": ("D04", "D01"), "1750": ("All Mounts", "R01"), "2500": ("D03", "D02")}
        for i, row in enumerate(tables["bores"]):
            with self.subTest(bore=i):
                bore.select_by_index(i)
                self.assertEqual(disabled(mount), row)
                code = bore.options[i].text[:4]
                if code in known:
                    off, on = known[code]
                    by_text = {o.text.split(" - ")[0]: o for o in mount.options}
                    self.assertFalse(by_text[off].is_enabled(), f"{code} offers {off}")
                    self.assertTrue(by_text[on].is_enabled(), f"{code} refuses {on}")
                bore.select_by_index(0)
        for j, row in enumerate(tables["mounts"]):
            with self.subTest(mount=j):
                mount.select_by_index(j)
                self.assertEqual(disabled(bore), row)
                mount.select_by_index(0)

    def set_range(self, css, value):
        self.driver.execute_script(
            "const r = document.querySelector(arguments[0]); r.value = arguments[1];"
            "r.dispatchEvent(new Event('input')); r.dispatchEvent(new Event('change'));",
            css, str(value))

    def test_builder_builds_and_draws_part_numbers(self):
        self.open()
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))
        bore.select_by_visible_text('1500 - 1 1/2" Bore')
        mount.select_by_visible_text("D01 - D/A Nose Mount")
        self.set_range("#stroke-bar", 40)
        self.assertEqual(self.element("#stroke-readout").text, "2.500")
        self.assertEqual(self.element("#built-pn").text, "1500D01-02I")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-02I")
        self.wait_for_drawing_of("1500D01-02I")
        # Extensions: rod 1 inch and thread 1/2 inch.
        self.element("#rod-ext").click()
        self.set_range("#rod-ext-len", 16)
        self.element("#thread-ext").click()
        self.set_range("#thread-ext-len", 8)
        self.assertEqual(self.element("#built-pn").text, "1500D01-02I-1201A00I")
        self.wait_for_drawing_of("1500D01-02I-1201A00I")
        # The multiposition mount shows its mid position.
        mount.select_by_visible_text("D1- - Multiposition Nose Mount")
        self.assertTrue(self.element("#mid-bar").is_displayed())
        self.set_range("#stroke-bar", 64)
        self.set_range("#mid-bar", 32)
        self.assertEqual(self.element("#stroke-readout").text, "4.000 - Mid Pos: 2.000")
        self.assertEqual(self.element("#built-pn").text, "1500D1-04A-02A-1201A00I")
        self.wait_for_drawing_of("1500D1-04A-02A-1201A00I")
        self.assertTrue(self.element("#stroke-mid").is_enabled())
        # A through rod takes no extension.
        mount.select_by_visible_text("D03 - D/A Through Rod")
        self.assertFalse(self.element("#rod-ext").is_enabled())
        self.assertFalse(self.element("#rod-ext").is_selected())
        self.assertNotIn("-1", self.element("#built-pn").text[8:])
        # Options that exclude each other: with Viton chosen, Bumpers cannot be.
        mount.select_by_visible_text("D01 - D/A Nose Mount")
        viton = self.element("#option-boxes input[value='2']")
        bumpers = self.element("#option-boxes input[value='1']")
        viton.click()
        self.assertFalse(bumpers.is_enabled())
        self.assertRegex(self.element("#built-pn").text, r"^1500D01-\d\d[A-P]-02$")

    # --- the drawing ---

    def test_zoom_pan_whole_drawing_and_coordinates(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        whole = self.view_box()
        view = self.element("#view")
        ActionChains(self.driver).scroll_from_origin(
            ScrollOrigin.from_element(view, 60, 20), 0, -400).perform()
        self.wait_for(lambda d: self.view_box()[2] < whole[2] * 0.9, "zoomed in")
        zoomed = self.view_box()
        # Zoomed at the pointer: the point under it stays where it was.
        self.assertAlmostEqual(zoomed[2] / whole[2], zoomed[3] / whole[3], places=6)
        # Dragging moves the view without zooming.
        ActionChains(self.driver).move_to_element(view).click_and_hold().move_by_offset(
            80, 30).release().perform()
        moved = self.view_box()
        self.assertAlmostEqual(moved[2], zoomed[2], places=6)
        self.assertLess(moved[0], zoomed[0])
        self.element("#whole").click()
        self.assertEqual(self.view_box(), whole)
        # The keyboard does the same from the focused drawing.
        view.send_keys("+")
        self.assertLess(self.view_box()[2], whole[2])
        view.send_keys("0")
        self.assertEqual(self.view_box(), whole)
        # The read-out shows the drawing's coordinates: over the title it reads where the
        # DXF of the same drawing puts the title, in inches with three decimals and in
        # millimetres with two.
        for units, pattern in (("in", r"^\(\s*-?\d+\.\d{3},\s*-?\d+\.\d{3}\)$"),
                               ("mm", r"^\(\s*-?\d+\.\d{2},\s*-?\d+\.\d{2}\)$")):
            with self.subTest(units=units):
                self.element(f"input[name='units'][value='{units}']").click()
                self.wait_for(lambda d: f"units={units}" in d.execute_script(
                    "return document.querySelector('#view svg desc').textContent"),
                    f"drawn in {units}")
                title = self.driver.execute_script(
                    "return [...document.querySelectorAll('#view svg text')]"
                    ".find(t => t.textContent.trim() === '1500D01-01A')")
                ActionChains(self.driver).move_to_element(title).perform()
                shown = self.element("#coords").text
                self.assertRegex(shown, pattern)
                x, y = (float(v) for v in shown.strip("()").split(","))
                anchor_x, anchor_y, height = title_in_dxf("1500D01-01A", units)
                self.assertAlmostEqual(x, anchor_x, delta=1.5 * height)
                self.assertAlmostEqual(y, anchor_y, delta=1.5 * height)

    def test_stroke_choices_are_enabled_as_on_the_desktop(self):
        self.open()
        for pn, enabled, mid, checked in (("1500D01-01A", True, False, "0"),
                                          ("1500R01-01A", True, False, "full"),
                                          ("1500D1-04A-02A", True, True, "0"),
                                          ("1500V01-01A", False, False, "0"),
                                          ("M127006", False, False, None)):
            with self.subTest(pn=pn):
                checked_pn = cli("check", pn)
                if checked_pn.returncode != 0:
                    self.skipTest(f"{pn} is not in the shipped catalogue")
                self.type_part_number(pn)
                self.wait_for(lambda d: self.query().get("pn") == pn, f"{pn} accepted")
                self.wait_for(lambda d: d.execute_script(
                    "return !document.getElementById('view').hasAttribute('aria-busy')"), "drawn")
                fieldset = self.element("#stroke-choice")
                self.assertEqual(fieldset.get_attribute("disabled") is None, enabled)
                self.assertEqual(self.element("#stroke-mid").get_attribute("disabled") is None,
                                 enabled and mid)
                if checked is not None:
                    radio = self.element(f"input[name='stroke'][value='{checked}']")
                    self.assertTrue(radio.is_selected())

    def test_downloads_are_what_is_shown(self):
        self.open("?pn=1500D01-01A&stroke=full&units=mm")
        self.wait_for_drawing_of("1500D01-01A")
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.element("#dl-dxf").click()
        target = os.path.join(self.downloads, "1500D01-01A.dxf")
        self.wait_for(lambda d: os.path.exists(target) and os.path.getsize(target) > 0,
                      "the DXF download")
        with tempfile.TemporaryDirectory() as folder:
            expected = os.path.join(folder, "expected.dxf")
            made = cli("draw", "1500D01-01A", "--dxf", expected, "--stroke", "full",
                       "--units", "mm")
            self.assertEqual(made.returncode, 0, made.stderr)
            with open(expected, "rb") as a, open(target, "rb") as b:
                self.assertEqual(b.read(), a.read(), "the downloaded DXF differs from draw's")
        # The pictures are those of the same drawing and choices.
        for fmt in ("pdf", "png", "svg"):
            href = self.element(f"#dl-{fmt}").get_attribute("href")
            with self.subTest(fmt=fmt):
                self.assertIn("pn=1500D01-01A", href)
                self.assertIn("stroke=full", href)
                self.assertIn("units=mm", href)

    # --- the address bar ---

    def test_address_bar_carries_the_state_back_and_forward(self):
        self.open("?pn=1500D1-04A-02A&stroke=mid&units=mm&dims=off")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D1-04A-02A")
        self.assertTrue(self.element("#stroke-mid").is_selected())
        self.assertTrue(self.element("input[name='units'][value='mm']").is_selected())
        self.assertFalse(self.element("#dims").is_selected())
        desc = self.driver.execute_script(
            "return document.querySelector('#view svg desc').textContent")
        self.assertIn("units=mm dims=off", desc)
        self.assertEqual(self.query(),
                         {"pn": "1500D1-04A-02A", "stroke": "mid", "units": "mm", "dims": "off"})
        # A new choice is a new history entry; back and forward walk through them.
        self.element("input[name='stroke'][value='full']").click()
        self.wait_for(lambda d: self.query().get("stroke") == "full", "full stroke")
        self.type_part_number("1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.driver.back()
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == "1500D1-04A-02A",
                      "back to the multiposition cylinder")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertTrue(self.element("input[name='stroke'][value='full']").is_selected())
        self.driver.back()
        self.wait_for(lambda d: self.query().get("stroke") == "mid", "back to mid stroke")
        self.wait_for(lambda d: self.element("#stroke-mid").is_selected(), "mid shown")
        self.driver.forward()
        self.driver.forward()
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == "1500D01-01A",
                      "forward to 1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        # Reloading the address shows the same.
        self.driver.refresh()
        self.wait_for_drawing_of("1500D01-01A")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-01A")

    # --- accessories and ordering information ---

    def test_accessories_lists_and_choosing_one_draws_it(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        listed = cli("accessories", "1500D01-01A").stdout.decode("utf-8", "replace")
        expected = [line.split()[0] for line in listed.splitlines() if line.strip()]
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry"))
                      == len(expected), "the accessories that fit")
        shown = [b.get_attribute("data-pn")
                 for b in self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")]
        self.assertEqual(shown, expected)
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")[-1]
                        .text.endswith("- Reload Cylinder"))
        everything = cli("accessories").stdout.decode("utf-8", "replace").splitlines()
        self.element("#tab-all").click()
        all_entries = self.driver.find_elements(By.CSS_SELECTOR, "#acc-all .acc-entry")
        self.assertEqual(len(all_entries), len([line for line in everything if line.strip()]))
        self.element("#tab-this").click()
        first = self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")[0]
        accessory = first.get_attribute("data-pn")
        first.click()
        self.wait_for(lambda d: self.query().get("pn") == accessory, "the accessory chosen")
        self.wait_for(lambda d: self.element("#stroke-choice").get_attribute("disabled")
                      is not None, "stroke off for an accessory")
        # The list still belongs to the last cylinder, and its last entry draws it again.
        self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")[-1].click()
        self.wait_for_drawing_of("1500D01-01A")

    def test_ordering_information_is_the_catalogues(self):
        self.open()
        with open(os.path.join(ARGS.catalog, "order.dat"), "rb") as f:
            lines = [line.decode("cp1252").strip() for line in f.read().splitlines()]
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#order-lines p"))
                      == len(lines), "the ordering lines")
        shown = [p.get_attribute("textContent").strip()
                 for p in self.driver.find_elements(By.CSS_SELECTOR, "#order-lines p")]
        self.assertEqual(shown, lines)

    # --- keyboard and screen readers ---

    def test_controls_have_names_and_keyboard_focus_shows(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        unnamed = self.driver.execute_script("""
            const named = (e) => e.labels?.length || e.getAttribute('aria-label') ||
                                 e.getAttribute('aria-labelledby') || e.textContent.trim();
            return [...document.querySelectorAll('input, select, button, a, [tabindex="0"]')]
                .filter((e) => e.getClientRects().length && !named(e))
                .map((e) => e.outerHTML.slice(0, 80));""")
        self.assertEqual(unnamed, [])
        # From the part-number field the keyboard reaches the Draw button, and the focused
        # control is outlined.
        self.element("#pn").click()
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        focused = self.driver.switch_to.active_element
        self.assertEqual(focused.text, "Draw")
        outline = self.driver.execute_script(
            "const s = getComputedStyle(document.activeElement);"
            "return [s.outlineStyle, parseFloat(s.outlineWidth)];")
        self.assertNotEqual(outline[0], "none")
        self.assertGreaterEqual(outline[1], 2)
        # The drawing panel is reached by the keyboard and names what it shows.
        self.assertEqual(self.element("#view").get_attribute("tabindex"), "0")
        self.assertEqual(self.element("#view").get_attribute("aria-label"), "Drawing of 1500D01-01A")

    # --- sizes and screenshot ---

    def test_phone_width_has_no_horizontal_scroll(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open("?pn=1500D1-04A-02A-1201A00I")
            self.wait_for_drawing_of("1500D1-04A-02A-1201A00I")
            widths = self.driver.execute_script(
                "const e = document.documentElement;"
                "return [e.scrollWidth, e.clientWidth, document.body.scrollWidth];")
            self.assertEqual(widths[1], 360)
            self.assertLessEqual(widths[0], widths[1], "the page scrolls sideways")
            self.assertLessEqual(widths[2], widths[1], "the page scrolls sideways")
            # The drawing still has room to show.
            rect = self.element("#view").rect
            self.assertGreater(rect["width"], 300)
            self.assertGreater(rect["height"], 200)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_screenshot_of_a_drawing(self):
        self.driver.set_window_size(1280, 900)
        self.open("?pn=1500D1-04A-02A&stroke=mid")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1280, "height": 860, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.driver.execute_script("window.scrollTo(0, 0)")
            time.sleep(0.3)
            self.assertTrue(self.driver.save_screenshot(ARGS.screenshot))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        with open(ARGS.screenshot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class UnreachableServerTest(unittest.TestCase):
    """A page whose server went away says so, and recovers when it is back."""

    def test_lost_server_is_reported(self):
        downloads = tempfile.mkdtemp(prefix="pistra-downloads-")
        server = Server()
        driver, profile = start_browser(downloads)
        try:
            driver.get(server.address + "/")
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script(
                "return document.querySelectorAll('#bore option').length") > 0)
            server.stop()
            field = driver.find_element(By.ID, "pn")
            field.send_keys("1500D01-01A")
            field.send_keys(Keys.ENTER)
            WebDriverWait(driver, WAIT).until(
                lambda d: d.find_element(By.ID, "server-message").is_displayed())
            self.assertIn("cannot be reached", driver.find_element(By.ID, "server-message").text)
        finally:
            driver.quit()
            server.stop()
            shutil.rmtree(profile, ignore_errors=True)
            shutil.rmtree(downloads, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--cli", "--tables", "--catalog", "--screenshot"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
