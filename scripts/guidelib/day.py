"""The surveyor's day the guide's pages tell, step by step, on the program as a
person drives it; each group of steps yields the page it belongs to."""
import os
import subprocess

from . import caster
from .pictures import CONVERT, Picture
from .program import StepFailed, escape

OK, CANCEL = 1, 2
STORE_KEY = 0x70 + 4  # the handheld's store key (F5)
DELETE_RECORD = 8201  # "Make Sure to Delete the Record %s?"
DXF_READ = 8403  # "The drawing %s was read." (the map's drawing reader's own text)
# The status line's fix text once the receiver has a position.
FIX = '3D'


class Day:
    def __init__(self, person, device, work, caster, launch):
        self.g = person
        self.launch = launch  # starts the program again on the same device
        self.res = person.res
        self.device = device
        self.work = work
        self.caster = caster

    def id(self, name):
        return self.res.id(name)

    def paths(self, device_path):
        """Whether the device path (\\-separated, as the handheld names it) exists, in any case."""
        here = self.device
        for part in device_path.strip('\\').split('\\'):
            if not os.path.isdir(here):
                return False
            match = [n for n in os.listdir(here) if n.lower() == part.lower()]
            if not match:
                return False
            here = os.path.join(here, match[0])
        return True

    def host(self, device_path):
        here = self.device
        for part in device_path.strip('\\').split('\\'):
            match = [n for n in os.listdir(here) if n.lower() == part.lower()] if os.path.isdir(here) else []
            if not match:
                raise StepFailed('%s is not on the device' % device_path)
            here = os.path.join(here, match[0])
        return here

    def read(self, device_path):
        with open(self.host(device_path), 'rb') as f:
            return f.read().decode('gbk', errors='replace')

    def steps(self):
        """The day in the order a surveyor goes through it (the pages follow the tasks)."""
        for step in (self.first_start, self.project, self.corrections, self.position, self.storing, self.browsing,
                     self.exporting, self.backgrounds, self.calculators, self.stakeout, self.calibration,
                     self.device_files, self.real_receiver, self.limits, self.exit_and_restart):
            self.g.step = step.__name__
            step()
            yield step.__name__.replace('_', ' ')


    def wait_fix(self):
        self.g.p.ok('wait-text 120 %d %s' % (self.id('IDC_TOP_STATUS'), FIX))

    # 1. First start and the main menu.
    def first_start(self):
        g = self.g
        g.frame()
        self.wait_fix()
        g.page(109)
        g.wait_text(1037, 'd')  # the sky plot's latitude, once it came
        # No caster answers on a new device: the link says so six seconds after it opened.
        g.wait_text(self.id('IDC_TOP_LINK'), self.res.string(478))  # "No Data"
        g.picture('main-screen')
        g.open_menu(self.id('IDC_TOP_MENU'), self.id('IDR_MAIN_MENU'), 'main-menu')

    # 2. A project and its coordinate system.
    def project(self):
        g = self.g
        sub, menu = self.id('IDC_SUB_PROJECT'), self.id('IDR_MENU_DATA')
        g.main_menu('Project')
        g.open_menu(sub, menu, 'project-menu')
        g.choose(sub, menu, 'New Project', button_text='Project')
        g.dialog('Project')
        g.type('Project:', 'Job1')
        g.type('Operator:', 'Li')
        g.type('Remark:', 'Day one')
        g.picture('project-new')
        g.tap('OK')
        g.dialog('Coordinate System')
        g.type('Name:', 'Site117')
        g.p.ok('tap 300 153')  # the title bar: closes the name's drop-down list
        g.picture('coordinate-system')
        g.tap(1120, shows='Set')  # the projection's
        g.dialog('Projection')
        g.picture('projection')
        g.tap('Cancel')
        g.dialog('Coordinate System')
        g.tap('OK')
        g.frame()
        if '[CorSysName]Site117' not in self.read('\\Application Data\\Job1\\Job1.par'):
            raise StepFailed('the project\'s coordinate system is not named Site117')
        g.picture('data-file-page')

    # 3. The position, the satellites and the sky plot.
    def position(self):
        g = self.g
        sub, menu = self.id('IDC_SUB_STATUS'), self.id('IDR_MENU_STATUS')
        g.main_menu('Status')
        g.choose(sub, menu, 'Position')
        g.page(112, 'Lat:', 'Lon:', 'N:', 'E:', 'Base')
        g.wait_text(1040, FIX)
        g.picture('position')
        g.choose(sub, menu, 'Satellite Info')
        g.page(108)
        # The receiver reports its satellites a while after it is set up: the table's first row, then.
        first_row = (8, 168, 460, 186)
        g.until(lambda: Picture(g.screenshot('satellites')).count(first_row, lambda rgb: sum(rgb) < 300) > 50,
                'a row of the satellite table')
        g.keep('satellites')
        g.choose(sub, menu, 'Skyplot')
        g.page(109)
        g.picture('skyplot')

    # 4. Corrections from the receiver's modem or a caster.
    def corrections(self):
        g = self.g
        option, menu = self.id('IDC_SUB_SETUP'), self.id('IDR_MENU_OPTION')
        g.main_menu('Setup')
        g.page(164, 'Logging Settings', 'GPS Settings', 'Real-time Settings', 1075)  # 1075: the coordinate system's
        g.picture('setup-page')
        # The receiver's modem: its caster settings go to the module, then it connects.
        g.tap('Real-time Settings')
        g.dialog('Real Time Setting')
        g.pick('Select:', 'External Source')
        g.picture('realtime-settings')
        g.tap('Set')
        g.dialog('External Source')
        g.pick('Connection:', 'Built-inGPRS Module')
        g.tap('Adv.')
        g.dialog('APN')
        g.tap('Cancel')
        g.dialog('External Source')
        g.picture('modem-source')
        g.tap('OK')
        g.dialog('Status')
        g.tap('OK')
        g.dialog('Real Time Setting')
        g.tap('OK')
        g.frame()
        g.open_menu(option, menu, 'setup-option-menu')
        g.choose(option, menu, 'Connect to External Source', button_text='Option')
        g.dialog('Connect')
        g.tap('Connect')
        g.wait_text(1283, self.res.string(191))
        g.picture('modem-connect')
        g.tap('Exit')
        g.frame()

        # A caster on the internet: its mount points, then the stream.
        g.page(164)
        g.tap('Real-time Settings')
        g.dialog('Real Time Setting')
        g.tap('Set')
        g.dialog('External Source')
        g.pick('Connection:', 'Internet')
        address = g.type('IP:', '127.0.0.1')
        g.tap(address)  # a second tap closes the list the first one opened
        g.type(1093, str(self.caster.port))
        g.type('User:', caster.USER)
        g.type('Password:', caster.PASSWORD)
        g.tap('Get')
        g.dialog('Status', caption=self.res.string(9427) + '...')
        # The source table's first mount point, tapped in the status list, is named in a box.
        for _ in range(60):
            if g.p.ask('listbox 1112 2').startswith('ok') and g.p.ask('wait-top 2 box') == 'ok':
                break
            g.p.ask('wait-top 1 box')  # a moment for the caster's answer
        title, _, name = g.p.ok('box').partition('\t')
        if title != self.res.string(9429) or not name.startswith(caster.MOUNT_POINTS[0]):
            raise StepFailed('the status list names the mount point "%s", not %s' % (name, caster.MOUNT_POINTS[0]))
        g.tap(OK)
        g.dialog('Status', caption=self.res.string(9427) + '...')
        g.picture('caster-mount-points')
        g.tap('OK')
        g.dialog('External Source')
        # An entry of the list is the mount point, its identifier and format; the mount point is kept.
        g.pick('Mount Pt.:', 0)
        if not g.read('Mount Pt.:').startswith(caster.MOUNT_POINTS[0] + '/'):
            raise StepFailed('the mount point list begins with "%s"' % g.read('Mount Pt.:'))
        g.picture('caster-source')
        g.tap('OK')
        g.dialog('Real Time Setting')
        g.tap('OK')
        g.frame()
        g.main_menu('Status')
        g.choose(self.id('IDC_SUB_STATUS'), self.id('IDR_MENU_STATUS'), 'External Data')
        g.page(111)
        g.wait_text(1036, '127.0.0.1:%d' % self.caster.port)
        g.wait_text(1099, self.res.string(190))  # the link is open: its button closes it
        g.wait_text(self.id('IDC_TOP_LINK'), self.res.string(477))  # "Data Trans" in the status line
        # A few seconds of the caster's messages on the page.
        g.until(lambda: int(g.read(1034) or 0) >= 400, 'the caster\'s bytes on the page')
        g.picture('caster-data')

    # 5. Points, lines and surfaces with their properties.
    def store(self, form, name, prop, antenna, picture=None, settings=()):
        """An element by the store key: the record dialog collects, the new element
        gets its form (the Create list's row), name, property and settings, and the
        antenna height is confirmed."""
        g = self.g
        g.key(STORE_KEY)
        g.dialog('Record')
        g.wait_text(1299, self.res.string(551))  # "collected"
        if picture == 'point':
            g.picture('record-point')
        self.last_grid = (float(g.read('N:').rstrip('m')), float(g.read('E:').rstrip('m')))
        g.tap('OK')
        g.dialog('Create')
        g.p.ok('listrow 1086 %d' % form)
        g.type('Name:', name)
        g.type('Property:', prop)
        g.p.ok('tap 300 153')  # the title bar: closes the property's drop-down list
        for what, item in settings:
            g.pick(what, item)
        if picture:
            g.picture('create-' + picture)
        g.tap('OK')
        g.dialog('Antenna Height')
        g.type('Antenna Height:', antenna)
        if picture == 'point':
            g.picture('antenna-height')
        g.tap('OK')
        g.frame()

    def storing(self):
        g = self.g
        count = self.id('IDC_TOP_COUNT')
        # The conditions an epoch must meet to be collected, as the page names them.
        g.main_menu('Setup')
        g.page(164, 'Logging Settings')
        g.tap('Logging Settings')
        g.dialog('Logging Settings')
        g.tap('Cancel')
        g.frame()
        g.main_menu('Map')
        sog = '\\Application Data\\Job1\\Data\\Job1.sog'
        self.store(0, 'P1', 'Oak tree', '1.750', 'point')
        self.p1 = self.last_grid
        # The map close around the point, to watch the line grow: Zoom In, then taps on the point.
        self.zoom_all()
        g.choose(self.id('IDC_SUB_MAP'), self.id('IDR_MENU_MAP'), 'Zoom In')
        for _ in range(6):
            g.p.ok('tap 240 364')
        if ',P1,' not in self.read(sog):
            raise StepFailed('the point P1 is not in the data file')
        # A fence of three vertices taken every few seconds as the surveyor walks.
        self.store(1, 'L1', 'Fence', '1.600', 'line', [('Number:', '3'), (1293, 'Auto-By Time')])
        g.p.ok('wait-text %d %d 2' % (90, count))
        g.picture('line-recording')
        g.p.ok('wait-exact 300 %d' % count)
        # A pond's surface with no set number of vertices, ended by the store key.
        self.store(2, 'S1', 'Pond', '1.600', None, [('Number:', 'Absoluteness'), (1293, 'Auto-By Time')])
        g.p.ok('wait-exact 300 %d 4' % count)
        g.key(STORE_KEY)
        g.box(585)  # stop recording?
        g.picture('surface-stop')
        g.tap(OK)
        g.p.ok('wait-exact 90 %d' % count)
        g.frame()
        self.zoom_all()
        g.picture('map-day')
        data = self.read(sog)
        for element in (',[LINE],', ',[SURFACE],', ',L1,', ',S1,', ',Fence,', ',Pond,'):
            if element not in data:
                raise StepFailed('%s is not in the data file' % element)
        # A point to delete later.
        self.store(0, 'P2', 'Mistake', '1.750')

    def zoom_all(self):
        self.g.choose(self.id('IDC_SUB_MAP'), self.id('IDR_MENU_MAP'), 'Zoom All')

    # 6. Browsing, editing and deleting records.
    def browsing(self):
        g = self.g
        sog = '\\Application Data\\Job1\\Data\\Job1.sog'
        tool, menu = self.id('IDC_SUB_TOOL'), self.id('IDR_MENU_TOOL')
        g.main_menu('Tool')
        g.open_menu(tool, menu, 'tool-menu')
        g.choose(tool, menu, 'Lookover', button_text='Conversion')  # the button names the page in view
        g.dialog('Lookover')
        g.picture('lookover')
        # The point P1's property changed.
        g.row(1303, 0, double=True)
        g.dialog('Edit Record')
        g.pick('Form:', 'Modify')
        g.type('Property:', 'Old oak')
        g.title()
        g.picture('edit-record')
        g.tap('OK')
        g.dialog('Lookover')
        # The point P2 (the last row) deleted.
        rows = sum(1 for line in self.read(sog).splitlines() if line[:1].isdigit())
        g.row(1303, rows - 1, double=True)
        g.dialog('Edit Record')
        if g.read('Name:') != 'P2':
            raise StepFailed('the last row is "%s", not the point P2' % g.read('Name:'))
        g.pick('Form:', 'Delete')
        g.tap('OK')
        g.box(DELETE_RECORD)
        g.picture('delete-record')
        g.tap(OK)
        g.dialog('Lookover')
        g.tap('OK')
        g.frame()
        data = self.read(sog)
        if ',P2,' in data or 'Old oak' not in data or ',L1,' not in data:
            raise StepFailed('the data file does not hold the edit and the deletion:\n' + data)
        # The points' copies in the coordinate library follow them.
        library = self.read('\\Application Data\\Job1\\Data\\CorLib.dat').splitlines()
        if any(line.startswith('P2,') for line in library) or not any(
                line.startswith('P1,') and ',Old oak,' in line for line in library):
            raise StepFailed('the coordinate library does not follow the edit and the deletion:\n' + '\n'.join(library))

    # 7. Exports, and the files in a GIS.
    def exporting(self):
        g = self.g
        sub, menu = self.id('IDC_SUB_PROJECT'), self.id('IDR_MENU_DATA')
        g.main_menu('Project')
        g.choose(sub, menu, 'File Export')
        g.dialog('File Export')
        if not g.read(1067).endswith('Job1.sog'):
            raise StepFailed('the export offers "%s", not the day\'s data file' % g.read(1067))
        g.tap(1068)  # the format list opens
        g.picture('export-formats')
        g.title()
        # Every entry of the list, one after another down to its last.
        self.export_list = []
        while True:
            answer = g.p.ask('combo 1068 %d' % len(self.export_list))
            if answer.startswith('error combo box 1068 has no item'):
                break
            if answer != 'ok':
                raise StepFailed('picking entry %d of the format list -> %s' % (len(self.export_list), answer))
            self.export_list.append(g.read(1068))
        g.title()
        csv = next((f for f in self.export_list if f.startswith('CSV(')), None)
        if csv is None:
            raise StepFailed('the export list has no CSV: %s' % self.export_list)
        for form, name, picture in ((csv, 'Job1', 'export-name'),
                                    ('AutoCAD DXF(E,N,h)', 'Job1', None)):
            g.dialog('File Export')
            g.pick(1068, form)
            g.tap('Export')
            g.dialog('Open File', caption='Save')  # the file dialog, saving
            g.folder(1335, 'Application Data', 'Job1')
            g.type('File Name:', name)
            if picture:
                g.picture(picture)
            g.tap(OK, shows='Save')
            g.box(487)
            if picture:
                g.picture('export-done')
            g.tap(OK)
        g.dialog('File Export')
        g.tap('Exit')
        g.frame()
        # What a GIS reads of them (GDAL, as QGIS does).
        csv = self.host('\\Application Data\\Job1\\Job1.CSV')
        dxf = self.host('\\Application Data\\Job1\\Job1.Dxf')
        table = subprocess.run(['ogrinfo', '-ro', '-al', '-oo', 'HEADERS=NO', 'CSV:' + csv], capture_output=True,
                               text=True)
        if table.returncode != 0 or 'Feature Count: ' not in table.stdout or 'P1' not in table.stdout:
            raise StepFailed('GDAL does not read the CSV export:\n' + table.stdout + table.stderr)
        drawing = subprocess.run(['ogrinfo', '-ro', '-al', '-q', dxf], capture_output=True, text=True)
        if drawing.returncode != 0 or 'P1' not in drawing.stdout or 'LINESTRING' not in drawing.stdout:
            raise StepFailed('GDAL does not read the DXF export:\n' + drawing.stdout + drawing.stderr)

    # 8. The map and its backgrounds.
    def write_backgrounds(self):
        """A DXF plan (a red line, and a magenta polyline of the newer kind), a fenced
        field as a shapefile (made by GDAL) and an aerial photo tile (made by
        ImageMagick), around the point P1, in \\Maps on the device."""
        north, east = (round(v) for v in self.p1)
        maps = os.path.join(self.device, 'Maps')
        os.makedirs(os.path.join(maps, 'photo', '0'), exist_ok=True)
        with open(os.path.join(maps, 'plan.dxf'), 'w', newline='\r\n') as f:
            f.write('0\nSECTION\n2\nENTITIES\n'
                    '0\nLINE\n8\n0\n62\n1\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n'
                    '0\nLWPOLYLINE\n8\n0\n62\n6\n90\n2\n70\n0\n10\n%d\n20\n%d\n10\n%d\n20\n%d\n'
                    '0\nENDSEC\n0\nEOF\n' % (east - 50, north - 50, east + 150, north + 50,
                                             east - 40, north + 30, east + 100, north + 30))
        with open(os.path.join(self.work, 'field.csv'), 'w') as f:
            f.write('WKT,OWNER\n"POLYGON((%d %d,%d %d,%d %d,%d %d,%d %d))",Li Wei\n' % (
                east + 80, north - 40, east + 140, north - 40, east + 140, north - 10, east + 80, north - 10,
                east + 80, north - 40))
        run(['ogr2ogr', '-f', 'ESRI Shapefile', os.path.join(maps, 'field.shp'), os.path.join(self.work, 'field.csv'),
             '-oo', 'GEOM_POSSIBLE_NAMES=WKT', '-oo', 'KEEP_GEOM_COLUMNS=NO', '-a_srs', 'EPSG:4548'])
        run([CONVERT, '-size', '64x64', 'xc:#20a040', '-quality', '95', os.path.join(maps, 'photo', '0', '0x0.jpg')])
        # The photo's top-left corner, then one level of one tile of 64 one-metre pixels.
        with open(os.path.join(maps, 'photo', 'photo.gcp'), 'w', newline='\r\n') as f:
            f.write('0\n%d,%d\n64,64,1,1\n64,64\n1\n1,1,1,1\n' % (north + 50, east - 50))

    def map_shows_backgrounds(self, name):
        """Zooms to everything until the map shows the plan's red line, the photo's
        green and the field's fill (they load a moment after the map shows), and
        the day's pond over them."""
        g = self.g
        area = (0, 145, 480, 585)
        seen = {}

        def shown():
            self.zoom_all()
            if not g.front().startswith('frame'):
                raise StepFailed('%s in front of the map' % g.front())
            picture = Picture(g.screenshot(name))
            colours = {}
            for y in range(area[1], area[3]):
                for x in range(area[0], area[2]):
                    rgb = picture.pixel(x, y)
                    colours[rgb] = colours.get(rgb, 0) + 1
            green = sum(n for rgb, n in colours.items() if all(abs(a - b) <= 12 for a, b in zip(rgb, PHOTO_GREEN)))
            fill = max((n for rgb, n in colours.items() if len(set(rgb)) > 1 and rgb not in (RED, MAGENTA)
                        and not all(abs(a - b) <= 12 for a, b in zip(rgb, PHOTO_GREEN))), default=0)
            seen.update(red=colours.get(RED, 0), magenta=colours.get(MAGENTA, 0), green=green, fill=fill,
                        pond=colours.get(POND, 0))
            # The pond is as large as the walk between its vertices made it: on a busy machine the
            # store key lands a vertex or two later and the pond may cover some 9 m2, a few dozen
            # pixels at this zoom, part of them under the position's arrow.
            return seen['red'] >= 50 and green >= 500 and fill >= 500 and seen['pond'] >= 20
        g.until(shown, 'the backgrounds on the map (%s)' % seen, tries=60)
        g.keep(name)
        return seen

    def backgrounds(self):
        g = self.g
        layer, menu = self.id('IDC_SUB_LAYER'), self.id('IDR_MENU_LAYER')
        self.write_backgrounds()
        g.main_menu('Map')
        g.open_menu(layer, menu, 'layer-menu')
        g.choose(layer, menu, 'Dxf Files', button_text='Layer')
        g.dialog('Background Files')
        g.tap('Add')
        g.dialog('Open File')
        g.folder(1335, 'Maps', 'plan.dxf')
        g.picture('background-open')
        g.tap(OK)
        g.dialog('Background Files')
        g.tap('Add')
        g.dialog('Open File')
        g.pick('File Type:', 1)  # shapefiles
        g.folder(1335, 'Maps', 'field.shp')
        g.tap(OK)
        g.dialog('Background Files')
        g.picture('background-files')
        g.tap('OK')
        # The plan's newer polyline is not drawn, and the program says so as it reads the drawing.
        _, note = g.box(DXF_READ)
        if 'LWPOLYLINE' not in note:
            raise StepFailed('the note on the plan does not name its lightweight polyline: %s' % note)
        g.picture('dxf-passed-over')
        g.tap(OK)
        g.frame()
        g.choose(layer, menu, 'Image Files')
        g.dialog('Image Settings')
        g.tap('Image File')
        g.dialog('Open File')
        g.folder(1335, 'Maps', 'photo', 'photo.gcp')
        g.tap(OK)
        g.dialog('Image Settings')
        if g.read('Pixel Size:') != '64x64':
            raise StepFailed('the photo\'s pixel size reads "%s"' % g.read('Pixel Size:'))
        g.picture('image-settings')
        g.tap('OK')
        g.frame()
        self.map_colours = self.map_shows_backgrounds('map-backgrounds')

    # 10. The calculators, and the coordinate library.
    def calculators(self):
        g = self.g
        tool, menu = self.id('IDC_SUB_TOOL'), self.id('IDR_MENU_TOOL')
        north, east = self.p1
        g.main_menu('Tool')
        # A point 25 m from P1 at a bearing of 60 degrees, kept in the coordinate library.
        g.choose(tool, menu, 'Cal. Offset PT')
        g.page(195, 'Offset Angle:', 'Offset Dis.:')
        g.type(1258, 'P1')
        g.type(1259, '%.3f' % north)
        g.type(1260, '%.3f' % east)
        g.type(1140, '50.000')
        g.type('Offset Angle:', '60.0000')
        g.type('Offset Dis.:', '25')
        g.type('Result:', 'C1')
        g.tap('Cal.')
        g.until(lambda: g.read(1214) != '', 'the polar point\'s north')
        g.picture('calc-polar')
        g.choose(g.control_id('Save'), 313, 'Save to Coordinate Lib.')
        g.box(396)  # saved
        g.tap(OK)
        g.frame()
        # Where two lines cross.
        g.choose(tool, menu, 'Intersections')
        g.page(197, 'Start 1:', 'End 2:')
        for field, value in ((1237, 'A'), (1239, north - 20), (1240, east - 20), (1241, 'B'), (1243, north + 20),
                             (1244, east + 20), (1245, 'C'), (1247, north + 20), (1248, east - 20), (1213, 'D'),
                             (1249, north - 20), (1250, east + 20), (1216, 'X1')):
            g.type(field, value if isinstance(value, str) else '%.3f' % value)
        g.tap('Cal.')
        g.until(lambda: g.read(1214) != '', 'the intersection\'s north')
        g.picture('calc-intersection')
        # Latitude and longitude to the project's grid.
        g.choose(tool, menu, 'Cor. Conversion')
        g.page(194, 'Source:', 'Objective:')
        g.pick('Source:', 'LLH')
        g.type(1199, 'G1')
        g.type(1192, '39.542730')
        g.type(1117, '116.234995')
        g.type(1193, '50.000')
        g.pick('Objective:', 'xyh')
        g.type(1196, 'G1')
        g.tap('Conv.')
        g.until(lambda: g.read(1194) != '', 'the converted north')
        g.picture('calc-conversion')
        # Two points to stake out, typed into the coordinate library.
        g.choose(tool, menu, 'Coordinate Library')
        g.dialog('Coordinate Library')
        for name, dn, de in (('T1', 20, 10), ('T2', -15, 25)):
            g.tap('Add')
            g.dialog(202)
            g.type('Name:', name)
            g.type('North:', '%.3f' % (north + dn))
            g.type('East:', '%.3f' % (east + de))
            g.type('Height:', '50.000')
            g.pick('Property:', 'Stakeout Point')
            if name == 'T1':
                g.picture('corlib-add')
            g.tap('OK')
            g.dialog('Coordinate Library')
        g.picture('coordinate-library')
        g.tap('OK')
        g.frame()
        library = self.read('\\Application Data\\Job1\\Data\\CorLib.dat')
        for name in ('P1,', 'C1,', 'T1,', 'T2,'):
            if not any(line.startswith(name) for line in library.splitlines()):
                raise StepFailed('%s is not in the coordinate library:\n%s' % (name[:-1], library))

    # 9. Staking out.
    def stakeout(self):
        g = self.g
        nav, menu = self.id('IDC_SUB_NAV'), self.id('IDR_MENU_NAV')
        g.main_menu('Navigation')
        g.open_menu(nav, menu, 'nav-menu')
        g.choose(nav, menu, 'Target')
        g.dialog('Coordinate Library')
        g.row(1206, 0)  # the picker lists the stakeout points: T1 first
        g.picture('stakeout-target')
        g.tap('OK')
        g.frame()
        target = self.id('IDC_SUB_TARGET')
        g.p.ok('wait-text 90 %d %s' % (target, escape(self.res.string(self.id('IDS_TARGET')) + ': T1')))
        g.page(158)
        g.p.ok('wait-text 90 %d m' % 1269)  # the distance, once a fix came
        g.picture('stakeout-nav')
        g.choose(nav, menu, 'Option')
        g.dialog('Stakeout Option')
        g.picture('stakeout-option')
        g.tap('OK')
        g.frame()

    # 11. Calibration on control points.
    def calibration(self):
        g = self.g
        tool, menu = self.id('IDC_SUB_TOOL'), self.id('IDR_MENU_TOOL')
        g.main_menu('Tool')
        g.choose(tool, menu, 'Localization')
        g.page(198, 'Add', 'Cal.')
        for i, (known, measured) in enumerate(control_points()):
            g.tap('Add')
            g.dialog(205)
            for field, value in zip((1196, 1194, 1195, 1137, 1199, 1192, 1117, 1193), known + measured):
                g.type(field, value)
            g.pick('Type:', 'Plane and Height')
            if i == 0:
                g.picture('calibration-pair')
            g.tap('OK')
            g.frame()
            g.screen = 198
        g.picture('calibration-page')
        g.choose(g.control_id('Cal.'), 306, 'Cal. Plane And Height Par.')
        g.dialog('Report')
        g.picture('calibration-report')
        g.tap('Save')
        g.dialog('Open File', caption='Save')
        g.folder(1335, 'Application Data', 'Job1')
        g.type('File Name:', 'calibration')
        g.tap(OK, shows='Save')
        g.dialog('Report')
        g.tap('OK')
        g.box(None)
        g.picture('calibration-install')
        g.tap(OK)
        g.frame()
        if '[nDifang]1' not in self.read('\\Application Data\\Job1\\Job1.par'):
            raise StepFailed('the plane fit is not in the project\'s coordinate system')

    # 12. The device's folders and files.
    def device_files(self):
        g = self.g
        g.main_menu('Project')
        g.choose(self.id('IDC_SUB_PROJECT'), self.id('IDR_MENU_DATA'), 'Open Project')
        g.dialog('Open File')
        g.folder(1335, 'Application Data', 'Job1', 'Data')
        g.picture('device-folders')
        g.tap('Cancel')
        g.frame()

    # 13. A real receiver.
    def real_receiver(self):
        g = self.g
        g.main_menu('Setup')
        g.page(164, 'GPS Settings')
        g.tap('GPS Settings')
        g.dialog('GPS Settings')
        g.picture('gps-settings')
        g.tap('Cancel')
        g.frame()

    # 14. What the program does not do.
    def limits(self):
        if not self.g.menu_item_greyed('project-menu', self.id('IDC_SUB_PROJECT'), self.id('IDR_MENU_DATA'),
                                       'File Manage'):
            raise StepFailed('the Project menu\'s File Manage is no longer greyed')
        if any('shp' in f.lower() or 'shape' in f.lower() for f in self.export_list) or len(self.export_list) != 8:
            raise StepFailed('the English export list changed: %s' % self.export_list)
        if self.map_colours['magenta']:
            raise StepFailed('the map draws the plan\'s lightweight polyline now (%d pixels)' % self.map_colours['magenta'])
        drawing = subprocess.run(['ogrinfo', '-ro', '-al', '-q', os.path.join(self.device, 'Maps', 'plan.dxf')],
                                 capture_output=True, text=True)
        if drawing.stdout.count('LINESTRING') != 2:
            raise StepFailed('GDAL does not read both lines of the plan:\n' + drawing.stdout + drawing.stderr)

    # The end of the day, and the next morning.
    def exit_and_restart(self):
        g = self.g
        g.main_menu('Exit')
        g.box(self.id('IDS_CONFIRM_EXIT'))
        g.picture('exit-question')
        g.tap(OK)
        code = g.p.wait_exit(120)
        if code != self.id('kExitCode'):
            raise StepFailed('the program ended with %d' % code)
        g.p = self.launch()
        g.frame()
        self.wait_fix()
        g.main_menu('Map')
        g.box(DXF_READ)  # the map reads the plan again, and its note comes again
        g.tap(OK)
        g.frame()
        self.map_shows_backgrounds('map-next-day')


RED, MAGENTA, PHOTO_GREEN = (255, 0, 0), (255, 0, 255), (0x20, 0xa0, 0x40)
POND = (0x33, 0xb9, 0xff)  # a stored surface's fill


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepFailed('%s failed:\n%s%s' % (command[0], done.stdout, done.stderr))


def control_points():
    """Four control points around the walk: known grid coordinates (the
    project's projection, moved 2.35 m north and 1.75 m west, heights 10 m
    lower, as PROJ computes them) and measured latitude and longitude (packed
    dd.mmssss) and ellipsoidal height."""
    wgs = ((116.3960, 39.9065, 50.0), (116.3990, 39.9066, 52.0), (116.3991, 39.9090, 55.0), (116.3961, 39.9089, 48.0))
    grid = subprocess.run(['cct', '-d', '4', '+proj=tmerc', '+ellps=GRS80', '+lon_0=117', '+k=1', '+x_0=500000'],
                          input=''.join('%.10f %.10f %.4f 0\n' % p for p in wgs), capture_output=True, text=True)
    if grid.returncode != 0:
        raise StepFailed('cct failed: ' + grid.stderr)
    points = []
    for i, (line, (lon, lat, h)) in enumerate(zip(grid.stdout.splitlines(), wgs)):
        east, north = (float(v) for v in line.split()[:2])
        known = ('K%d' % (i + 1), '%.4f' % (north + 2.35), '%.4f' % (east - 1.75), '%.4f' % (h - 10))
        measured = ('MK%d' % (i + 1), packed_dms(lat), packed_dms(lon), '%.4f' % h)
        points.append((known, measured))
    return points


def packed_dms(degrees):
    """Degrees as dd.mmssfffff, as angles are typed on the handheld."""
    d, rest = divmod(round(degrees * 3600, 5), 3600)
    m, s = divmod(rest, 60)
    return '%d.%02d%s' % (d, m, ('%08.5f' % s).replace('.', ''))
