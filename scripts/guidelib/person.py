"""The guide's steps as a person takes them, each checked against what the page
says the screen shows: the dialog or message box in front and its caption, the
control tapped or typed into (there, showing its text, enabled), the menu item
chosen from the pop-up the tap opened."""
import os
import re

from .pictures import Picture, keep_small
from .program import StepFailed, escape, unescape

WAIT = 90  # bound of the program's own waits for a screen, seconds
OUTSIDE = (470, 620)  # below the main window: a tap there lands on no control
SCREEN = (480, 640)


class Person:
    def __init__(self, program, resources, shots, pictures=None):
        self.p = program
        self.res = resources
        self.shots = shots  # every screenshot lands here
        self.pictures = pictures  # the guide's pictures, or None when only checking
        self.taken = []
        self.screen = None  # the dialog template in front, or the page's
        # What each step of the day showed the person, as the screen showed it: every
        # text (dialogs, pages, pop-up menus, message boxes, awaited texts) and,
        # apart, the texts buttons showed. The guide's pages are held against these.
        self.step = None
        self.met = {}
        self.buttons = {}
        self.taken_in = {}  # picture: the step that took it

    def meet(self, texts=(), buttons=()):
        self.met.setdefault(self.step, set()).update(t.strip() for t in texts if t.strip())
        shown = [b.strip() for b in buttons if b.strip()]
        self.buttons.setdefault(self.step, set()).update(shown)
        self.met[self.step].update(shown)

    def meet_template(self, did):
        caption, controls = self.res.dialogs[did]
        texts = [caption]
        for c in controls:
            texts.append(c[6])
            texts.extend(c[7])
        self.meet(texts, [c[6] for c in controls if c[0] == 'BUTTON' and c[1] != -1])

    def meet_menu(self, menu_id):
        texts = []

        def walk(items):
            for _f, _i, text, children in items:
                texts.append(text)
                if children is not None:
                    walk(children)
        walk(self.res.menus[menu_id])
        self.meet(texts)

    # What is in front.
    def front(self):
        return self.p.ok('top')

    def dialog(self, which, caption=None):
        """Waits for the dialog (its id or caption) to come in front; `caption`
        when the dialog sets its own."""
        did = self.res.dialog_id(which)
        self.p.ok('wait-top %d dialog %d' % (WAIT, did))
        caption = self.res.caption(did) if caption is None else caption
        front = self.front().rstrip()
        if front != ('dialog %d %s' % (did, caption)).rstrip():
            raise StepFailed('dialog %d "%s" expected in front, found %s' % (did, caption, front))
        self.screen = did
        self.meet_template(did)
        self.meet([caption])
        return did

    def box(self, string_id):
        """Waits for a message box saying the string; its caption and text."""
        self.p.ok('wait-top %d box' % WAIT)
        self.screen = None
        caption, _, text = self.p.ok('box').partition('\t')
        if string_id is not None and not says(text, self.res.string(string_id)):
            raise StepFailed('message box "%s" expected, found "%s: %s"' % (self.res.string(string_id), caption, text))
        self.meet([caption] + text.splitlines(), ['OK', 'Cancel', 'Yes', 'No'])
        return caption, text

    def frame(self):
        self.p.ok('wait-top %d frame' % WAIT)
        self.screen = None
        self.look_at_status()

    def page(self, template, *texts):
        """The page `template` is shown: each control named by `texts` (its text, or
        the label of a field) is there, showing its text."""
        self.screen = template
        self.meet_template(template)
        for t in texts:
            cid, text, _ = self.res.control(template, t, labels=True)
            if text:
                self.p.ok('wait-text %d %d %s' % (WAIT, cid, escape(text)))
            else:
                self.p.ok('wait-enabled %d %d' % (WAIT, cid))

    # Taps and typing.
    def tap(self, what, shows=None):
        """Taps a control of the screen in front by its text or id; it must show
        its text (or `shows`) and be enabled."""
        cid, text, _ = self.res.control(self.screen, what) if self.screen else (what, '', [])
        text = shows if shows is not None else text
        if text:
            seen = self.p.ok('text %d' % cid)
            if seen != text:
                raise StepFailed('control %d shows "%s", the guide says "%s"' % (cid, seen, text))
        if self.p.ok('enabled %d' % cid) != '1':
            raise StepFailed('control %d ("%s") is not enabled' % (cid, text))
        self.meet(buttons=[text])
        self.p.ok('click %d' % cid)
        return cid

    def type(self, what, value):
        cid, _, _ = self.res.control(self.screen, what)
        self.p.ok('settext %d %s' % (cid, escape(value)))
        return cid

    def pick(self, what, item):
        """Picks the entry `item` (its text, or an index for lists filled at run time)."""
        cid, _, items = self.res.control(self.screen, what)
        index = item if isinstance(item, int) else items.index(item) if item in items else None
        if index is None:
            raise StepFailed('the list "%s" of dialog %s has no entry "%s" (%s)' % (what, self.screen, item, items))
        self.p.ok('combo %d %d' % (cid, index))
        if not isinstance(item, int):
            seen = self.p.ok('text %d' % cid)
            if seen != item:
                raise StepFailed('the list "%s" shows "%s" after picking "%s"' % (what, seen, item))
        return cid

    def control_id(self, what):
        return self.res.control(self.screen, what)[0]

    def read(self, what):
        cid, _, _ = self.res.control(self.screen, what) if self.screen else (what, '', [])
        return self.p.ok('text %d' % cid)

    def wait_text(self, what, text, seconds=WAIT):
        cid, _, _ = self.res.control(self.screen, what) if self.screen else (what, '', [])
        self.p.ok('wait-text %d %d %s' % (seconds, cid, escape(text)))
        button = self.screen and any(c[1] == cid and c[0] == 'BUTTON' for c in self.res.controls(self.screen))
        self.meet([text], [text] if button else [])

    def key(self, vk):
        self.p.ok('key %d' % vk)

    def row(self, what, row, double=False):
        """Taps (or double-taps) a row of a list view."""
        cid, _, _ = self.res.control(self.screen, what)
        self.p.ok('%slistrow %d %d' % ('double' if double else '', cid, row))

    def folder(self, what, *names):
        """Taps the shown items of a tree one after another (a folder opens on its tap)."""
        cid, _, _ = self.res.control(self.screen, what)
        for name in names:
            self.p.ok('tree %d %s' % (cid, escape(name)))

    def title(self):
        """Taps the title bar of the dialog in front: a drop-down list left open closes."""
        self.p.ok('tap 300 153')

    def pause(self):
        """A second of the program's own clock, waited inside it (nothing comes in front meanwhile)."""
        self.p.ask('wait-top 1 box')

    def until(self, holds, what, tries=120):
        """Waits, a second at a time, until holds() is true."""
        for _ in range(tries):
            if holds():
                return
            self.pause()
        raise StepFailed('%s did not come within %d s' % (what, tries))

    # Menus.
    def choose(self, button, menu_id, item, button_text=None):
        """Taps the menu button and chooses `item` of the pop-up it opens; a tap
        that opened nothing (it happens under load) is made again, as a person would."""
        command = self.res.menu_command(menu_id, item)
        seen = self.p.ok('text %d' % button).strip()
        if button_text is not None and seen != button_text:
            raise StepFailed('the menu button %d shows "%s", the guide says "%s"' % (button, seen, button_text))
        self.meet(buttons=[seen])
        self.meet_menu(menu_id)
        for _ in range(5):
            self.p.ok('menu %d' % command)
            answer = self.p.ask('click %d' % button)
            if answer != 'error no pop-up menu came':
                break
        if answer != 'ok':
            raise StepFailed('%s from menu button %d -> %s%s' % (item, button, answer, self.p.stderr_tail()))
        # What the button reads once its command ran (a sub-menu bar button takes its page's
        # name), when no dialog the command opened stands over it.
        after = self.p.ask('text %d' % button)
        if after.startswith('ok '):
            self.meet(buttons=[unescape(after[3:]).strip()])

    def main_menu(self, section):
        self.choose(self.res.id('IDC_TOP_MENU'), self.res.id('IDR_MAIN_MENU'), section)
        self.screen = None

    def open_menu(self, button, menu_id, name):
        """A picture of the pop-up menu the button opens, then a tap beside it closes it."""
        before = self.screenshot(name + '-before')
        items, separators = self.res.menu_size(menu_id)
        self.meet(buttons=[self.p.ok('text %d' % button).strip()])
        self.meet_menu(menu_id)
        for _ in range(5):
            self.p.ok('click %d' % button)
            with_menu = self.screenshot(name)
            # The pop-up drops below its button: its first rows differ from the screen without it.
            if Picture(before).differs(Picture(with_menu), self.menu_box(button, items)) > 200:
                self.keep(name)
                self.p.ok('tap %d %d' % OUTSIDE)
                return
        raise StepFailed('the menu button %d opened no pop-up menu' % button)

    def menu_item_greyed(self, name, button, menu_id, item):
        """Whether the item of the pop-up menu in picture `name` is drawn greyed
        (grey text, none of the black of an item that can be chosen)."""
        left, top, right, _ = self.menu_box(button, 1)
        y = top - 4 + 2
        for flags, _cid, text, _c in self.res.menus[menu_id][0][3]:
            height = 8 if flags == 'MF_SEPARATOR' else 26
            if text == item:
                picture = Picture(os.path.join(self.shots, name + '.png'))
                row = (left + 20, y + 4, right, y + height - 4)
                black = picture.count(row, lambda rgb: rgb == (0, 0, 0))
                grey = picture.count(row, lambda rgb: rgb != (192, 192, 192) and len(set(rgb)) == 1 and 64 < rgb[0] < 192)
                return black == 0 and grey > 20
            y += height
        raise StepFailed('menu %d has no item "%s"' % (menu_id, item))

    def menu_box(self, button, items):
        top = 92 if button == self.res.id('IDC_TOP_MENU') else 138
        sub_bar = self.res.controls(105)
        left = next((c[2] for c in sub_bar if c[1] == button), 0) if top == 138 else 0
        return left + 4, top + 4, min(left + 80, SCREEN[0]), min(top + 4 + 26 * min(items, 3), SCREEN[1])

    # Pictures.
    def screenshot(self, name):
        path = os.path.join(self.shots, name + '.png')
        self.p.ok('screenshot %s' % path)
        self.look_at_status()
        return path

    def look_at_status(self):
        """The status line stands above every page: its fix and link texts as they read now."""
        for name in ('IDC_TOP_STATUS', 'IDC_TOP_LINK'):
            answer = self.p.ask('text %d' % self.res.id(name))
            if answer.startswith('ok '):
                self.meet([unescape(answer[3:])])

    def keep(self, name):
        """The last screenshot `name` becomes a picture of the guide."""
        if name in self.taken:
            raise StepFailed('picture %s taken twice' % name)
        self.taken.append(name)
        self.taken_in[name] = self.step
        if self.pictures:
            keep_small(os.path.join(self.shots, name + '.png'), os.path.join(self.pictures, name + '.png'))

    def picture(self, name):
        self.screenshot(name)
        self.keep(name)


def says(text, string):
    """Whether the text holds the string, any %s or %d in it standing for what was put there."""
    return re.search('.*'.join(re.escape(part) for part in re.split(r'%[sd]', string)), text, re.S) is not None
