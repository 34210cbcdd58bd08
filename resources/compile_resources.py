#!/usr/bin/env python3
"""Compiles Pelagor's text resource scripts into a C++ table of resources.

Usage: compile_resources.py --lang 2052|1033 --out FILE.cpp [--export] [--function NAME] SCRIPT...

Script statements (one per line, '#' starts a comment line):
  STRING id "text"
  DIALOG id x y cx cy "caption" [STYLE_A|STYLE_B]
      KIND id x y cx cy [STYLE|STYLE|NOT STYLE] ["text"] [ITEMS "a" "b" ...]
  END
  MENU id
      POPUP "text"
          ITEM id "text" [GRAYED] [CHECKED]
          SEPARATOR
      END
  END
  BITMAP id width height
      COLOR c RRGGBB
      ROW "cccc..."
  END
Style names are the window layer's constants; they are checked by the C++ compiler.
"""
import argparse
import re
import sys

KINDS = {
    # keyword: (class, base style)
    'LTEXT': ('STATIC', 'SS_LEFT'),
    'CTEXT': ('STATIC', 'SS_CENTER'),
    'RTEXT': ('STATIC', 'SS_RIGHT'),
    'PUSHBUTTON': ('BUTTON', 'BS_PUSHBUTTON|WS_TABSTOP'),
    'DEFPUSHBUTTON': ('BUTTON', 'BS_DEFPUSHBUTTON|WS_TABSTOP'),
    'OWNERBUTTON': ('BUTTON', 'BS_OWNERDRAW|WS_TABSTOP'),
    'CHECKBOX': ('BUTTON', 'BS_AUTOCHECKBOX|WS_TABSTOP'),
    'RADIOBUTTON': ('BUTTON', 'BS_AUTORADIOBUTTON'),
    'GROUPBOX': ('BUTTON', 'BS_GROUPBOX'),
    'EDITTEXT': ('EDIT', 'ES_LEFT|WS_BORDER|WS_TABSTOP'),
    'COMBOBOX': ('COMBOBOX', 'WS_TABSTOP'),
    'LISTBOX': ('LISTBOX', 'LBS_NOTIFY|WS_BORDER|WS_VSCROLL|WS_TABSTOP'),
    'LISTVIEW': ('SysListView32', 'LVS_REPORT|WS_BORDER|WS_TABSTOP'),
    'TREEVIEW': ('SysTreeView32', 'WS_BORDER|WS_TABSTOP'),
    'PROGRESS': ('msctls_progress32', 'WS_BORDER'),
    'DATETIME': ('SysDateTimePick32', 'WS_TABSTOP'),
    'SCROLLBAR': ('SCROLLBAR', 'SBS_HORZ'),
}

TOKEN = re.compile(r'"((?:[^"\\]|\\.)*)"|(\S+)')
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$|^-?[0-9]+$|^0[xX][0-9a-fA-F]+$')


class ScriptError(Exception):
    pass


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            out.append({'n': '\n', 'r': '\r', 't': '\t', '"': '"', '\\': '\\'}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def tokens(line):
    result = []
    for m in TOKEN.finditer(line):
        if m.group(1) is not None:
            result.append(('str', unescape(m.group(1))))
        else:
            result.append(('word', m.group(2)))
    return result


def cstr(text):
    out = ['L"']
    for ch in text:
        o = ord(ch)
        if ch == '"' or ch == '\\':
            out.append('\\' + ch)
        elif 32 <= o < 127:
            out.append(ch)
        elif o < 0xA0:
            out.append('\\x%02x" L"' % o)
        else:
            # Universal names keep the generated file ASCII; a following hex digit is split off.
            out.append('\\U%08x" L"' % o if o > 0xFFFF else '\\u%04x" L"' % o)
    out.append('"')
    return ''.join(out)


def number(tok, where):
    kind, value = tok
    if kind != 'word':
        raise ScriptError('%s: number expected, found "%s"' % (where, value))
    try:
        return int(value, 0)
    except ValueError:
        raise ScriptError('%s: number expected, found %s' % (where, value))


def style_expr(words, base, where):
    add, remove = [], []
    it = iter(words)
    for w in it:
        if w == 'NOT':
            w = next(it, None)
            if w is None:
                raise ScriptError('%s: style expected after NOT' % where)
            remove.extend(w.split('|'))
        else:
            add.extend(x for x in w.split('|') if x)
    for name in add + remove:
        if not IDENT.match(name):
            raise ScriptError('%s: bad style name %s' % (where, name))
    expr = '|'.join([base] + add) if base else ('|'.join(add) or '0')
    if remove:
        expr = '(%s) & ~(%s)' % (expr, '|'.join(remove))
    return '(DWORD)(%s)' % expr


class Compiler:
    def __init__(self):
        self.strings = {}
        self.dialogs = {}
        self.menus = {}
        self.bitmaps = {}

    def parse(self, path):
        with open(path, encoding='utf-8') as f:
            lines = f.read().splitlines()
        self.path = path
        self.lines = lines
        self.pos = 0
        while self.pos < len(lines):
            toks = self.next_line()
            if toks is None:
                break
            head = toks[0][1]
            where = self.where()
            if head == 'STRING':
                if len(toks) != 3 or toks[2][0] != 'str':
                    raise ScriptError('%s: STRING id "text"' % where)
                sid = number(toks[1], where)
                if sid in self.strings:
                    raise ScriptError('%s: string %d defined twice' % (where, sid))
                self.strings[sid] = toks[2][1]
            elif head == 'DIALOG':
                self.dialog(toks, where)
            elif head == 'MENU':
                mid = number(toks[1], where)
                if mid in self.menus:
                    raise ScriptError('%s: menu %d defined twice' % (where, mid))
                self.menus[mid] = self.menu_items(where)
            elif head == 'BITMAP':
                self.bitmap(toks, where)
            else:
                raise ScriptError('%s: unknown statement %s' % (where, head))

    def where(self):
        return '%s:%d' % (self.path, self.pos)

    def next_line(self):
        while self.pos < len(self.lines):
            line = self.lines[self.pos].strip()
            self.pos += 1
            if line and not line.startswith('#'):
                return tokens(line)
        return None

    def dialog(self, toks, where):
        if len(toks) < 7 or toks[6][0] != 'str':
            raise ScriptError('%s: DIALOG id x y cx cy "caption" [styles]' % where)
        did = number(toks[1], where)
        if did in self.dialogs:
            raise ScriptError('%s: dialog %d defined twice' % (where, did))
        geom = [number(t, where) for t in toks[2:6]]
        style = style_expr([t[1] for t in toks[7:]], 'WS_POPUP|WS_CAPTION', where)
        items = []
        ids = set()
        while True:
            t = self.next_line()
            w = self.where()
            if t is None:
                raise ScriptError('%s: END of dialog %d missing' % (where, did))
            if t[0][1] == 'END':
                break
            kw = t[0][1]
            if kw == 'CONTROL':
                # CONTROL "ClassName" id x y cx cy [styles] ["text"]
                if len(t) < 7 or t[1][0] != 'str':
                    raise ScriptError('%s: CONTROL "class" id x y cx cy' % w)
                cls, base, rest = t[1][1], '', t[2:]
            elif kw in KINDS:
                cls, base = KINDS[kw]
                rest = t[1:]
            else:
                raise ScriptError('%s: unknown control kind %s' % (w, kw))
            if len(rest) < 5:
                raise ScriptError('%s: %s id x y cx cy' % (w, kw))
            cid = number(rest[0], w)
            if cid != -1 and cid in ids:
                raise ScriptError('%s: control id %d used twice' % (w, cid))
            ids.add(cid)
            x, y, cx, cy = [number(v, w) for v in rest[1:5]]
            styles, text, init = [], '', []
            i = 5
            while i < len(rest) and rest[i][0] == 'word' and rest[i][1] != 'ITEMS':
                styles.append(rest[i][1])
                i += 1
            if i < len(rest) and rest[i][0] == 'str':
                text = rest[i][1]
                i += 1
            if i < len(rest) and rest[i] == ('word', 'ITEMS'):
                for tok in rest[i + 1:]:
                    if tok[0] != 'str':
                        raise ScriptError('%s: ITEMS takes texts' % w)
                    init.append(tok[1])
                i = len(rest)
            if i != len(rest):
                raise ScriptError('%s: unexpected %s' % (w, rest[i][1]))
            full_base = 'WS_CHILD|WS_VISIBLE' + ('|' + base if base else '')
            items.append((cls, cid, style_expr(styles, full_base, w), x, y, cx, cy, text, init))
        self.dialogs[did] = (geom, toks[6][1], style, items)

    def menu_items(self, where):
        items = []
        while True:
            t = self.next_line()
            w = self.where()
            if t is None:
                raise ScriptError('%s: END of menu missing' % where)
            head = t[0][1]
            if head == 'END':
                return items
            if head == 'SEPARATOR':
                items.append(('MF_SEPARATOR', 0, '', None))
            elif head == 'POPUP':
                if len(t) != 2 or t[1][0] != 'str':
                    raise ScriptError('%s: POPUP "text"' % w)
                items.append(('MF_POPUP', 0, t[1][1], self.menu_items(w)))
            elif head == 'ITEM':
                if len(t) < 3 or t[2][0] != 'str':
                    raise ScriptError('%s: ITEM id "text" [GRAYED] [CHECKED]' % w)
                flags = ['MF_STRING']
                for extra in t[3:]:
                    if extra[1] not in ('GRAYED', 'CHECKED'):
                        raise ScriptError('%s: unknown item flag %s' % (w, extra[1]))
                    flags.append('MF_' + extra[1])
                items.append(('|'.join(flags), number(t[1], w), t[2][1], None))
            else:
                raise ScriptError('%s: unknown menu statement %s' % (w, head))

    def bitmap(self, toks, where):
        if len(toks) != 4:
            raise ScriptError('%s: BITMAP id width height' % where)
        bid, width, height = [number(t, where) for t in toks[1:4]]
        if bid in self.bitmaps:
            raise ScriptError('%s: bitmap %d defined twice' % (where, bid))
        if not (0 < width <= 1024 and 0 < height <= 1024):
            raise ScriptError('%s: bitmap size out of range' % where)
        colors, rows = {}, []
        while True:
            t = self.next_line()
            w = self.where()
            if t is None:
                raise ScriptError('%s: END of bitmap missing' % where)
            head = t[0][1]
            if head == 'END':
                break
            if head == 'COLOR' and len(t) == 3 and len(t[1][1]) == 1:
                colors[t[1][1]] = int(t[2][1], 16)
            elif head == 'ROW' and len(t) == 2 and t[1][0] == 'str':
                row = t[1][1]
                if len(row) != width:
                    raise ScriptError('%s: row of %d pixels, width is %d' % (w, len(row), width))
                for c in row:
                    if c not in colors:
                        raise ScriptError('%s: colour %s not defined' % (w, c))
                rows.append([colors[c] for c in row])
            else:
                raise ScriptError('%s: COLOR c RRGGBB or ROW "..." expected' % w)
        if len(rows) != height:
            raise ScriptError('%s: %d rows, height is %d' % (where, len(rows), height))
        self.bitmaps[bid] = (width, height, rows)

    def emit(self, lang, function, export):
        out = ['// Generated by resources/compile_resources.py. Do not edit.',
               '#include "platform/base/Resources.h"',
               '#include "platform/ui/ResourceData.h"',
               '#include "platform/ui/UiDefs.h"',
               '', 'namespace {', '']
        entries = []
        for sid in sorted(self.strings):
            entries.append('    {%d, %s},' % (sid, cstr(self.strings[sid])))
        out.append('const StringEntry kStrings[] = {')
        out += entries or ['    {0, nullptr},']
        out.append('};')
        items = []
        counter = [0]

        def menu_array(entries_):
            counter[0] += 1
            name = 'kMenuItems%d' % counter[0]
            lines = []
            for flags, mid, text, children in entries_:
                if children is not None:
                    child = menu_array(children)
                    lines.append('    {%s, 0, %s, %s, %d},' % (flags, cstr(text), child, len(children)))
                else:
                    lines.append('    {%s, %d, %s, nullptr, 0},' % (flags, mid, cstr(text)))
            out.append('const MenuItemData %s[] = {' % name)
            out.extend(lines or ['    {MF_SEPARATOR, 0, L"", nullptr, 0},'])
            out.append('};')
            return name

        for did in sorted(self.dialogs):
            (x, y, cx, cy), caption, style, dlg_items = self.dialogs[did]
            rows = []
            for n, (cls, cid, cstyle, ix, iy, icx, icy, text, init) in enumerate(dlg_items):
                init_name = 'nullptr'
                if init:
                    init_name = 'kDialog%dInit%d' % (did, n)
                    out.append('const wchar_t* const %s[] = {%s};' % (init_name, ', '.join(cstr(s) for s in init)))
                rows.append('    {%s, %d, %s, 0, %d, %d, %d, %d, %s, %s, %d},' % (
                    cstr(cls), cid, cstyle, ix, iy, icx, icy, cstr(text), init_name, len(init)))
            out.append('const DialogItemData kDialog%dItems[] = {' % did)
            out.extend(rows or ['    {L"STATIC", -1, 0, 0, 0, 0, 0, 0, L"", nullptr, 0},'])
            out.append('};')
            out.append('const DialogTemplateData kDialog%d = {%s, %d, %d, %d, %d, %s, kDialog%dItems, %d};' % (
                did, style, x, y, cx, cy, cstr(caption), did, len(dlg_items)))
            items.append('    {RESOURCE_KIND_DIALOG, %d, &kDialog%d},' % (did, did))
        for mid in sorted(self.menus):
            name = menu_array(self.menus[mid])
            out.append('const MenuData kMenu%d = {%s, %d};' % (mid, name, len(self.menus[mid])))
            items.append('    {RESOURCE_KIND_MENU, %d, &kMenu%d},' % (mid, mid))
        for bid in sorted(self.bitmaps):
            width, height, rows = self.bitmaps[bid]
            out.append('const uint32_t kBitmap%dPixels[] = {' % bid)
            for row in rows:
                out.append('    ' + ', '.join('0x%06X' % p for p in row) + ',')
            out.append('};')
            out.append('const BitmapData kBitmap%d = {%d, %d, kBitmap%dPixels};' % (bid, width, height, bid))
            items.append('    {RESOURCE_KIND_BITMAP, %d, &kBitmap%d},' % (bid, bid))
        out.append('const ResourceItem kItems[] = {')
        out += items or ['    {0, 0, nullptr},']
        out.append('};')
        out.append('const PelagorResourceTableData kTable = {PELAGOR_RESOURCE_TABLE_VERSION, %d, kStrings, %d, kItems, %d};'
                   % (lang, len(entries), len(items)))
        out.append('')
        out.append('} // namespace')
        out.append('')
        if export:
            out.append('extern "C" __attribute__((visibility("default"))) const PelagorResourceTableData* %s()' % function)
        else:
            out.append('const PelagorResourceTableData* %s()' % function)
        out.append('{')
        out.append('    return &kTable;')
        out.append('}')
        return '\n'.join(out) + '\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--lang', type=int, required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--function', default='PelagorResourceTable')
    ap.add_argument('--export', action='store_true')
    ap.add_argument('scripts', nargs='+')
    args = ap.parse_args()
    c = Compiler()
    try:
        for s in args.scripts:
            c.parse(s)
    except (ScriptError, OSError, UnicodeDecodeError) as e:
        print('resource script error: %s' % e, file=sys.stderr)
        return 1
    text = c.emit(args.lang, args.function, args.export)
    try:
        with open(args.out, encoding='utf-8') as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
