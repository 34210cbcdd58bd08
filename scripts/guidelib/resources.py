"""The program's English texts and ids as the person sees them: dialog captions,
control texts and their places, menu items and strings (read from the resource
scripts the build compiles), and the frame's named ids (shell/app/AppIds.h)."""
import glob
import os
import re
import sys


class Resources:
    def __init__(self, source):
        sys.path.insert(0, os.path.join(source, 'resources'))
        from compile_resources import Compiler  # the build's own reader of the scripts
        compiler = Compiler()
        for path in sorted(glob.glob(os.path.join(source, 'resources', 'en', '*.rc.txt'))):
            compiler.parse(path)
        self.strings = compiler.strings
        self.menus = compiler.menus
        # id: (caption, [(class, id, x, y, cx, cy, text, items)]) in screen pixels (a dialog unit is 2).
        self.dialogs = {}
        for did, (_geom, caption, _style, items) in compiler.dialogs.items():
            controls = [(cls, cid, 2 * x, 2 * y, 2 * cx, 2 * cy, text, init)
                        for cls, cid, _s, x, y, cx, cy, text, init in items]
            self.dialogs[did] = (caption, controls)
        self.ids = {}
        with open(os.path.join(source, 'shell', 'app', 'AppIds.h'), encoding='utf-8') as f:
            for m in re.finditer(r'constexpr\s+\w+\s+(\w+)\s*=\s*(\d+);', f.read()):
                self.ids[m.group(1)] = int(m.group(2))

    def id(self, name):
        if name not in self.ids:
            raise KeyError('no id %s in shell/app/AppIds.h' % name)
        return self.ids[name]

    def string(self, sid):
        return self.strings[sid]

    def dialog_id(self, which):
        """A dialog by its id or its caption (which must name one dialog)."""
        if isinstance(which, int):
            if which not in self.dialogs:
                raise KeyError('no dialog %d in the English resources' % which)
            return which
        found = [did for did, (caption, _c) in self.dialogs.items() if caption == which]
        if len(found) != 1:
            raise KeyError('%d dialogs captioned "%s"' % (len(found), which))
        return found[0]

    def caption(self, did):
        return self.dialogs[did][0]

    def controls(self, did):
        return self.dialogs[did][1]

    def control(self, did, what, labels=False):
        """(id, text, items) of a control of dialog `did`: `what` is its id, its own
        text, or the text of the label on its left (the field it names); with
        `labels` a label itself is found by its text."""
        controls = self.controls(did)
        if isinstance(what, int):
            for c in controls:
                if c[1] == what:
                    return c[1], c[6], c[7]
            return what, '', []  # set up at run time, not in the template
        own = [c for c in controls if c[6] == what and c[1] != -1 and (labels or c[0] != 'STATIC')]
        if len(own) == 1:
            return own[0][1], own[0][6], own[0][7]
        labels = [c for c in controls if c[6] == what and c[0] == 'STATIC']
        if len(labels) == 1:
            _k, _i, lx, ly, _w, lh, _t, _n = labels[0]
            middle = ly + lh / 2
            row = [c for c in controls if c[0] != 'STATIC' and c[2] > lx and c[3] <= middle <= c[3] + c[5]]
            if row:
                field = min(row, key=lambda c: c[2])
                return field[1], field[6], field[7]
        raise KeyError('dialog %d has no single control "%s" (or field labelled so)' % (did, what))

    def menu_command(self, menu_id, text):
        """The command of the item `text` of menu `menu_id`'s pop-up."""
        def walk(items):
            for flags, cid, item_text, children in items:
                if children is not None:
                    found = walk(children)
                    if found is not None:
                        return found
                elif item_text == text:
                    return cid
            return None
        if menu_id not in self.menus:
            raise KeyError('no menu %d' % menu_id)
        cid = walk(self.menus[menu_id])
        if cid is None:
            raise KeyError('menu %d has no item "%s"' % (menu_id, text))
        return cid

    def menu_size(self, menu_id):
        """Items and separators of the menu's first pop-up."""
        first = self.menus[menu_id][0][3]
        return sum(1 for i in first if i[0] != 'MF_SEPARATOR'), sum(1 for i in first if i[0] == 'MF_SEPARATOR')

    def all_texts(self):
        """Every text the English user interface can show."""
        texts = set(self.strings.values())
        for caption, controls in self.dialogs.values():
            texts.add(caption)
            for c in controls:
                texts.add(c[6])
                texts.update(c[7])

        def walk(items):
            for _f, _i, text, children in items:
                texts.add(text)
                if children is not None:
                    walk(children)
        for items in self.menus.values():
            walk(items)
        texts |= {t.strip() for t in texts}  # a leading or trailing space does not show
        texts.discard('')
        return texts
