"""The guide's pages held against the run: every picture a page shows was
taken, every picture taken is shown, every **word** in bold is a text of the
English screens, every label (**Name:**) one that the screens of the page's
own steps showed and every button (the **Add** button, button: **Add**) one
that a button there showed, and every device path a page names in `code`
was written on the device during the run."""
import glob
import os
import re


# "the ... button: **X**", "the button reads **X**" and "**X** button": X must be what a button showed.
BUTTON = re.compile(r'buttons?(?: then reads| reads)?:?\s+\*\*([^*\n]+)\*\*|\*\*([^*\n]+)\*\*\s+button')


def check_pages(guide, taken, resources, paths, met, buttons, taken_in):
    """`met` and `buttons`: the texts and the button texts each step showed;
    `taken_in`: the step that took each picture. A page describes the screens of
    the steps whose pictures it shows."""
    problems = []
    shown = set()
    texts = resources.all_texts()
    for page in sorted(glob.glob(os.path.join(guide, '*.md'))):
        name = os.path.basename(page)
        with open(page, encoding='utf-8') as f:
            text = f.read()
        steps = sorted({taken_in[p] for p in re.findall(r'\]\(pictures/([^)]+)\.png\)', text) if p in taken_in})
        seen = set().union(*(met.get(s, set()) for s in steps))
        pressed = set().union(*(buttons.get(s, set()) for s in steps))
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
            elif steps and word.endswith(':') and word.strip() not in seen:
                problems.append('%s: the label **%s** is not on the screens of the page\'s steps (%s)' % (name, word, ', '.join(steps)))
        for first, second in BUTTON.findall(text):
            word = (first or second).strip()
            if steps and word in texts and word not in pressed:
                problems.append('%s: the button **%s**: no button showed that text in the page\'s steps' % (name, word))
        for path in re.findall(r'`(\\[^`]+)`', text):
            if not paths(path):
                problems.append('%s: %s is not on the device after the run' % (name, path))
    for picture in taken:
        if picture not in shown:
            problems.append('pictures/%s.png is on no page' % picture)
    return problems
