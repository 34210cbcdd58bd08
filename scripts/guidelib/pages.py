"""The guide's pages held against the run: every picture a page shows was
taken, every picture taken is shown, every **word** in bold is a text of the
program's English screens, and every device path a page names in `code` was
written on the device during the run."""
import glob
import os
import re


def check_pages(guide, taken, resources, paths):
    problems = []
    shown = set()
    texts = resources.all_texts()
    for page in sorted(glob.glob(os.path.join(guide, '*.md'))):
        name = os.path.basename(page)
        with open(page, encoding='utf-8') as f:
            text = f.read()
        for picture in re.findall(r'!\[[^\]]*\]\(pictures/([^)]+)\.png\)', text):
            shown.add(picture)
            if picture not in taken:
                problems.append('%s shows pictures/%s.png, which no step takes' % (name, picture))
        for number, line in enumerate(text.splitlines(), 1):
            if line.count('**') % 2:
                problems.append('%s:%d: a text in bold runs over the line\'s end' % (name, number))
        for word in re.findall(r'\*\*([^*\n]+)\*\*', text):
            if word not in texts:
                problems.append('%s: **%s** is no text of the English screens' % (name, word))
        for path in re.findall(r'`(\\[^`]+)`', text):
            if not paths(path):
                problems.append('%s: %s is not on the device after the run' % (name, path))
    for picture in taken:
        if picture not in shown:
            problems.append('pictures/%s.png is on no page' % picture)
    return problems
