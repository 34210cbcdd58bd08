"""The program's screenshots: read back (through ImageMagick) for a look at
their pixels, and kept small (a palette PNG when the screen has no more than
256 colours, so that nothing is lost)."""
import shutil
import subprocess

CONVERT = '/usr/bin/convert'


class Picture:
    def __init__(self, path):
        size = subprocess.run([CONVERT, path, '-format', '%w %h', 'info:'], capture_output=True, text=True, check=True)
        self.width, self.height = (int(v) for v in size.stdout.split())
        self.rgb = subprocess.run([CONVERT, path, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def count(self, box, wanted):
        """Pixels inside box (left, top, right, bottom) for which wanted(rgb) holds."""
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right) if wanted(self.pixel(x, y)))

    def differs(self, other, box):
        """Pixels inside box that differ between the two pictures."""
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right) if self.pixel(x, y) != other.pixel(x, y))


def keep_small(source, target):
    """Writes the screenshot as a palette PNG without dates when its colours fit a
    palette exactly, else as it came."""
    colours = subprocess.run([CONVERT, source, '-format', '%k', 'info:'], capture_output=True, text=True, check=True)
    if int(colours.stdout.strip()) <= 256:
        subprocess.run([CONVERT, source, '-strip', '-define', 'png:exclude-chunks=date,time', 'PNG8:' + target],
                       check=True)
    else:
        shutil.copyfile(source, target)
