#!/usr/bin/python3
"""The page's message files: every message in every language, with the same placeholders,
and every message the page names (in its HTML and its modules) is there.

Usage: messages_test.py WEB_DIR
"""

import glob
import json
import os
import re
import sys
import unittest

WEB = None
PLACEHOLDER = re.compile(r"\{(\w+)\}")
# A message name as the modules write it: "group.name" (or a lone word the HTML uses).
NAMED = re.compile(r"""["'`]((?:[a-z]+)\.[a-zA-Z]+)["'`]""")
# A message an element names by attribute, in the HTML or in a module's HTML template:
# its text (data-msg), its aria-label, or a label filled with a unit (data-msg-unit).
ATTRIBUTE = re.compile(r'data-msg(?:-aria-label|-unit)?="([^"]+)"')
# A message looked up by its literal name.
LOOKED_UP = re.compile(r"""\bt\(["']([^"']+)["']""")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def messages():
    files = sorted(glob.glob(os.path.join(WEB, "messages", "*.json")))
    return {os.path.basename(f)[:-5]: json.loads(read(f)) for f in files}


class MessagesTest(unittest.TestCase):
    def test_every_message_has_every_language(self):
        found = messages()
        self.assertIn("en", found)
        english = found["en"]
        for lang, texts in found.items():
            with self.subTest(lang=lang):
                self.assertEqual(sorted(set(english) - set(texts)), [], "messages missing")
                self.assertEqual(sorted(set(texts) - set(english)), [], "messages English lacks")
                for name, text in texts.items():
                    self.assertIsInstance(text, str, name)
                    self.assertTrue(text.strip(), f"{name} is empty")
                    self.assertEqual(sorted(PLACEHOLDER.findall(text)),
                                     sorted(PLACEHOLDER.findall(english[name])),
                                     f"{name}: the placeholders differ from English")

    def test_the_page_offers_exactly_the_languages_it_has(self):
        source = read(os.path.join(WEB, "js", "i18n.js"))
        offered = re.search(r"LANGUAGES = \[([^\]]*)\]", source).group(1)
        self.assertEqual(sorted(re.findall(r'"(\w+)"', offered)), sorted(messages()))
        self.assertGreaterEqual(set(messages()), {"en", "de", "fr", "es"})

    def test_every_message_the_page_names_is_written(self):
        english = messages()["en"]
        html = read(os.path.join(WEB, "index.html"))
        named = set(ATTRIBUTE.findall(html))
        for path in glob.glob(os.path.join(WEB, "js", "*.js")):
            text = read(path)
            # Named by attribute or looked up literally (in code, not in a comment that shows
            # how): a message whatever its group.
            code = re.sub(r"^\s*//.*$", "", text, flags=re.M)
            named |= set(ATTRIBUTE.findall(code)) | set(LOOKED_UP.findall(code))
            # Names built at run time from a prefix: every paper the page offers.
            for prefix in re.findall(r"t\(`(\w+)\.\$\{", text):
                named |= {name for name in english if name.startswith(prefix + ".")}
            named |= {n for n in NAMED.findall(text) if n.split(".")[0] in
                      {k.split(".")[0] for k in english}}
        self.assertGreater(len(named), 50)
        self.assertEqual(sorted(named - set(english)), [], "named but not written")
        # And nothing written that the page never names.
        self.assertEqual(sorted(set(english) - named), [], "written but never named")

    def test_templates_hold_no_words_of_their_own(self):
        # A module that builds its panel from an HTML template names every word as a
        # message; text between its tags would stay English in every language.
        for path in glob.glob(os.path.join(WEB, "js", "*.js")):
            for literal in re.findall(r"`([^`]*)`", read(path)):
                if not re.search(r"<[a-z]", literal):
                    continue
                words = [w.strip() for w in re.findall(r">([^<]*)<", literal)
                         if re.search(r"[^\W\d_]", re.sub(r"\$\{[^}]*\}", "", w))]
                with self.subTest(module=os.path.basename(path)):
                    self.assertEqual(words, [], "words written in the template")


if __name__ == "__main__":
    WEB = sys.argv.pop(1)
    unittest.main(argv=[sys.argv[0], "-v"])
