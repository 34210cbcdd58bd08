#!/usr/bin/env bash
# Makes the image decoder fixtures with ImageMagick and netpbm, and the
# reference pixels each peer decodes from them (raw RGBA, 8 bits a channel,
# rows from the top). Run from anywhere; writes into peer/ beside this script.
# manifest.txt lines: <file> <frame> <width> <height> <compare mode>
#   exact  every channel equal (alpha compared where the decode keeps alpha)
#   key    as exact, but where the peer has alpha 0 the pixel must be the key
#   top5   the top 5 bits of red, green and blue equal (5-bit channels)
#   near1  every channel within 1 (16-bit samples reduced to 8)
set -euo pipefail
IM=/usr/bin/convert
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/peer"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

W=19 H=13
# A picture with a different colour in every pixel of a row and column.
$IM -size ${W}x${H} xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' \
    -channel B -fx '((i*7+j*3)%5)/4' +channel -depth 8 "$tmp/rgb.png"
$IM "$tmp/rgb.png" -alpha set -channel A -fx '(i+j)%4==0 ? 0 : (i*13)/255' +channel "$tmp/rgba.png"
$IM "$tmp/rgb.png" -colorspace Gray "$tmp/gray.png"
$IM "$tmp/rgb.png" -colors 200 -type Palette "$tmp/pal256.png"
$IM "$tmp/rgb.png" -colors 14 -type Palette "$tmp/pal16.png"
$IM "$tmp/rgb.png" -monochrome "$tmp/mono.png"
$IM "$tmp/rgb.png" "$tmp/rgb.ppm"
$IM "$tmp/rgb.png" -colors 14 "$tmp/pal16.ppm"
$IM "$tmp/mono.png" "$tmp/mono.pbm"

manifest=()
# ref <file> <mode> [frame]: the peer's pixels of one frame of a fixture.
ref() {
    local f="$1" mode="$2" frame="${3:-0}"
    $IM "$f[$frame]" -depth 8 "rgba:$f.$frame.rgba"
    local size
    size=$(/usr/bin/identify -format '%w %h' "$f[$frame]")
    manifest+=("$f $frame $size $mode")
}

# BMP: 24, 8, 4 and 1 bit, 8-bit run-length, 16-bit 5-5-5 and 5-6-5, 32-bit with
# alpha, OS/2 core header.
$IM "$tmp/rgb.png" -type TrueColor BMP3:bmp_24.bmp;          ref bmp_24.bmp exact
$IM "$tmp/pal256.png" -type Palette BMP3:bmp_8.bmp;          ref bmp_8.bmp exact
$IM "$tmp/pal256.png" -type Palette -compress RLE BMP3:bmp_8_rle.bmp; ref bmp_8_rle.bmp exact
$IM "$tmp/pal16.png" -type Palette BMP3:bmp_4.bmp;           ref bmp_4.bmp exact
$IM "$tmp/mono.png" -type Bilevel BMP3:bmp_1.bmp;           ref bmp_1.bmp exact
$IM "$tmp/rgb.png" -define bmp:subtype=RGB555 BMP:bmp_16_555.bmp; ref bmp_16_555.bmp top5
$IM "$tmp/rgb.png" -define bmp:subtype=RGB565 BMP:bmp_16_565.bmp; ref bmp_16_565.bmp top5
$IM "$tmp/rgba.png" BMP:bmp_32_alpha.bmp;                    ref bmp_32_alpha.bmp exact
$IM "$tmp/rgb.png" -type TrueColor BMP2:bmp_os2.bmp;         ref bmp_os2.bmp exact
ppmtobmp -windows "$tmp/rgb.ppm" > bmp_netpbm.bmp 2>/dev/null; ref bmp_netpbm.bmp exact

# GIF: 256, 16 and 2 colours, interlaced, transparent, and an animation whose
# frames are smaller than the screen, kept or restored to the canvas before.
$IM "$tmp/pal256.png" gif_256.gif;                           ref gif_256.gif exact
$IM "$tmp/pal16.png" gif_16.gif;                             ref gif_16.gif exact
$IM "$tmp/mono.png" gif_2.gif;                               ref gif_2.gif exact
$IM "$tmp/pal256.png" -interlace GIF gif_interlaced.gif;     ref gif_interlaced.gif exact
$IM "$tmp/pal16.png" -transparent "$($IM "$tmp/pal16.png" -format '%[pixel:p{0,0}]' info:)" gif_transparent.gif
ref gif_transparent.gif key
ppmtogif "$tmp/pal16.ppm" > gif_netpbm.gif 2>/dev/null;     ref gif_netpbm.gif exact
$IM "$tmp/pal16.png" -crop 7x5+2+3 +repage "$tmp/f2.png"
$IM "$tmp/pal16.png" -flop -crop 9x6+0+0 +repage "$tmp/f3.png"
$IM "$tmp/pal16.png" -flip -crop 5x9+1+1 +repage "$tmp/f4.png"
$IM "$tmp/pal16.png" -unique-colors "$tmp/map.png"
$IM -dispose None -delay 10 "$tmp/pal16.png" -page +11+6 -delay 20 -dispose None "$tmp/f2.png" \
    -page +3+2 -delay 30 -dispose Previous "$tmp/f3.png" -page +12+2 -delay 40 -dispose None "$tmp/f4.png" \
    -remap "$tmp/map.png" gif_anim.gif
$IM gif_anim.gif -coalesce -depth 8 +adjoin "rgba:gif_anim.gif.%d.rgba"
for i in 0 1 2 3; do manifest+=("gif_anim.gif $i $W $H exact"); done

# PNG: every colour type and bit depth, interlaced copies, transparency chunks.
$IM "$tmp/gray.png" -depth 1 -type Bilevel PNG:png_g1.png;       ref png_g1.png exact
$IM "$tmp/gray.png" -depth 2 PNG:png_g2.png;                     ref png_g2.png exact
$IM "$tmp/gray.png" -depth 4 PNG:png_g4.png;                     ref png_g4.png exact
$IM "$tmp/gray.png" -depth 8 PNG:png_g8.png;                     ref png_g8.png exact
$IM "$tmp/gray.png" -depth 16 pgm:- | pamtopng > png_g16.png;                   ref png_g16.png near1
$IM "$tmp/rgb.ppm" -colors 2 ppm:- | pnmtopng > png_p1.png 2>/dev/null;                             ref png_p1.png exact
$IM "$tmp/rgb.ppm" -colors 4 ppm:- | pnmtopng > png_p2.png 2>/dev/null;                    ref png_p2.png exact
pnmtopng "$tmp/pal16.ppm" > png_p4.png 2>/dev/null;                            ref png_p4.png exact
$IM "$tmp/pal256.png" PNG8:png_p8.png;                           ref png_p8.png exact
$IM "$tmp/rgb.png" PNG24:png_rgb8.png;                           ref png_rgb8.png exact
$IM "$tmp/rgb.png" -depth 16 PNG48:png_rgb16.png;                ref png_rgb16.png near1
$IM "$tmp/rgba.png" -colorspace Gray PNG:png_ga8.png 2>/dev/null; ref png_ga8.png exact
$IM "$tmp/rgba.png" PNG32:png_rgba8.png;                         ref png_rgba8.png exact
$IM "$tmp/rgba.png" -depth 16 PNG64:png_rgba16.png;              ref png_rgba16.png near1
for f in png_g1 png_g2 png_g4 png_g8 png_p1 png_p2 png_p4 png_p8 png_rgb8 png_ga8 png_rgba8 png_g16; do
    # The same colour type and depth, interlaced: netpbm for grey and RGB (it
    # keeps the sample depth), ImageMagick for the palette files.
    case $f in
        png_p*) pngtopam "$f.png" | pnmtopng -interlace > "${f}_adam7.png" 2>/dev/null ;;
        png_ga8|png_rgba8) pngtopam -alphapam "$f.png" | pamtopng -interlace > "${f}_adam7.png" 2>/dev/null ;;
        *) pngtopam "$f.png" | pamtopng -interlace > "${f}_adam7.png" 2>/dev/null ;;
    esac
    mode=exact; [ "$f" = png_g16 ] && mode=near1
    ref "${f}_adam7.png" $mode
done
pnmtopng -transparent '#000000' "$tmp/mono.pbm" > png_g1_trns.png 2>/dev/null; ref png_g1_trns.png key
# Palette entries with their own alpha values (no reference: the alpha lives in the palette).
$IM "$tmp/rgba.png" -alpha off -colors 40 "$tmp/c40.ppm"
$IM "$tmp/rgba.png" -alpha extract "$tmp/a.pgm"
pnmtopng -alpha="$tmp/a.pgm" "$tmp/c40.ppm" > png_p8_alpha.png 2>/dev/null
pnmtopng -force -transparent "$($IM "$tmp/rgb.png" -format '%[hex:p{0,0}]' info: | sed 's/^/#/;s/\(#......\).*/\1/')" \
    "$tmp/rgb.ppm" > png_rgb_trns.png 2>/dev/null
ref png_rgb_trns.png key

# JPEG: baseline 4:2:0 and 4:4:4, progressive, greyscale; the peer is djpeg with
# the slow integer DCT, the library's default.
W2=37 H2=23
$IM -size ${W2}x${H2} xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' \
    -channel B -fx '((i*7+j*3)%5)/4' +channel -depth 8 "$tmp/big.ppm"
cjpeg -quality 85 -sample 2x2 "$tmp/big.ppm" > jpg_420.jpg
cjpeg -quality 90 -sample 1x1 "$tmp/big.ppm" > jpg_444.jpg
cjpeg -quality 80 -progressive "$tmp/big.ppm" > jpg_progressive.jpg
cjpeg -quality 80 -grayscale "$tmp/big.ppm" > jpg_gray.jpg
$IM "$tmp/big.ppm" -quality 88 jpg_imagemagick.jpg
for f in jpg_420 jpg_444 jpg_progressive jpg_gray jpg_imagemagick; do
    djpeg -dct int -pnm "$f.jpg" > "$tmp/$f.pnm"
    $IM "$tmp/$f.pnm" -depth 8 "rgba:$f.jpg.0.rgba"
    manifest+=("$f.jpg 0 $W2 $H2 exact")
done

# TIFF: RGB raw, LZW and deflate with strips that do not divide the height,
# tiles that reach past the edges, grey 8 and 16, 1-bit min-is-white, palette,
# RGBA, grey with alpha, and three pages.
$IM "$tmp/rgb.png" -type TrueColor -compress None -define tiff:rows-per-strip=5 tif_rgb.tif;   ref tif_rgb.tif exact
$IM "$tmp/rgb.png" -type TrueColor -compress LZW -define tiff:rows-per-strip=4 tif_lzw.tif;    ref tif_lzw.tif exact
$IM "$tmp/rgb.png" -type TrueColor -compress Zip tif_zip.tif;                                   ref tif_zip.tif exact
$IM "$tmp/gray.png" -depth 8 -define tiff:tile-geometry=16x16 tif_g8_tiled.tif; ref tif_g8_tiled.tif exact
$IM "$tmp/gray.png" -depth 8 -define tiff:rows-per-strip=3 tif_g8.tif;         ref tif_g8.tif exact
$IM "$tmp/gray.png" -depth 16 tif_g16.tif;                                      ref tif_g16.tif near1
$IM "$tmp/mono.png" -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white tif_1_miniswhite.tif
ref tif_1_miniswhite.tif exact
$IM "$tmp/mono.png" -type Bilevel -depth 1 -define tiff:tile-geometry=16x16 tif_1_tiled.tif; ref tif_1_tiled.tif exact
$IM "$tmp/pal16.png" -type Palette tif_palette.tif;                             ref tif_palette.tif exact
$IM "$tmp/rgba.png" -type TrueColorAlpha -compress LZW -define tiff:alpha=unassociated tif_rgba.tif;                                               ref tif_rgba.tif exact
# Premultiplied (associated) alpha, half transparent: no reference, the test
# compares it with the straight-alpha file.
$IM "$tmp/rgb.png" -alpha set -channel A -evaluate set 50% +channel -type TrueColorAlpha \
    -define tiff:alpha=associated tif_rgba_assoc.tif
$IM "$tmp/rgb.png" -alpha set -channel A -evaluate set 50% +channel -type TrueColorAlpha \
    -define tiff:alpha=unassociated tif_rgba_unassoc.tif
$IM "$tmp/rgba.png" -colorspace Gray tif_ga.tif 2>/dev/null;                    ref tif_ga.tif exact
$IM "$tmp/rgb.png" -type TrueColor -define tiff:tile-geometry=16x16 tif_rgb_tiled.tif;          ref tif_rgb_tiled.tif exact
$IM "$tmp/pal16.png" -type Palette -units PixelsPerCentimeter -density 118 tif_dpi_cm.tif; ref tif_dpi_cm.tif exact
pnmtotiff -lzw "$tmp/rgb.ppm" > tif_netpbm.tif 2>/dev/null;                    ref tif_netpbm.tif exact
$IM "$tmp/rgb.png" "$tmp/pal16.png" "$tmp/gray.png" tif_pages.tif
for i in 0 1 2; do ref tif_pages.tif exact $i; done

# PCX: 24-bit planes, 256-colour, 16-colour in 4 one-bit planes, 1-bit.
$IM "$tmp/rgb.png" -type TrueColor pcx_24.pcx;                          ref pcx_24.pcx exact
$IM "$tmp/pal256.png" -type Palette pcx_8.pcx;          ref pcx_8.pcx exact
$IM "$tmp/mono.png" -type Bilevel pcx_1.pcx;           ref pcx_1.pcx exact
ppmtopcx -planes 4 "$tmp/pal16.ppm" > pcx_4planes.pcx 2>/dev/null; ref pcx_4planes.pcx exact
ppmtopcx -8bit "$tmp/pal16.ppm" > pcx_netpbm_8.pcx 2>/dev/null;     ref pcx_netpbm_8.pcx exact

# TGA: true colour raw and run-length, colour-mapped, grey, 32-bit with alpha,
# and netpbm's own writer. The reference decoder is netpbm's tgatoppm: this
# ImageMagick reads bottom-up files (descriptor bit 5 clear) upside down.
reftga() {
    local f="$1"
    tgatoppm -alphaout="$tmp/alpha.pgm" "$f" > "$tmp/tga.ppm" 2>/dev/null
    $IM "$tmp/tga.ppm" "$tmp/alpha.pgm" -alpha off -compose CopyOpacity -composite -depth 8 "rgba:$f.0.rgba"
    manifest+=("$f 0 $(/usr/bin/identify -format '%w %h' "$tmp/tga.ppm") exact")
}
$IM "$tmp/rgb.png" -type TrueColor -compress None tga_24.tga;              reftga tga_24.tga
$IM "$tmp/rgb.png" -type TrueColor -compress RLE tga_24_rle.tga;           reftga tga_24_rle.tga
$IM "$tmp/pal256.png" -type Palette -compress None tga_cmap.tga;   reftga tga_cmap.tga
$IM "$tmp/pal256.png" -type Palette -compress RLE tga_cmap_rle.tga; reftga tga_cmap_rle.tga
$IM "$tmp/gray.png" -type Grayscale tga_gray.tga;          reftga tga_gray.tga
$IM "$tmp/rgba.png" tga_32.tga;                            reftga tga_32.tga
ppmtotga -rgb "$tmp/rgb.ppm" > tga_netpbm_rle.tga 2>/dev/null;         reftga tga_netpbm_rle.tga
ppmtotga -rgb -norle "$tmp/rgb.ppm" > tga_netpbm.tga 2>/dev/null;     reftga tga_netpbm.tga

# ICO: bitmap entries of 8 and 32 bits with AND masks, and a PNG entry.
$IM "$tmp/rgba.png" -resize 16x16! ico_32.ico;              ref ico_32.ico exact
# A PNG entry: directory and entry bytes (0 x 0 marks PNG data), then the PNG.
$IM "$tmp/rgba.png" PNG32:"$tmp/entry.png"
/usr/bin/python3 - "$tmp/entry.png" ico_png.ico <<'PY'
import struct, sys
png = open(sys.argv[1], 'rb').read()
head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 0, 0, 0, 0, 1, 32, len(png), 22)
open(sys.argv[2], 'wb').write(head + png)
PY
ref ico_png.ico exact
pamtowinicon "$tmp/rgb.ppm" > ico_netpbm.ico 2>/dev/null;  ref ico_netpbm.ico exact

# WBMP.
$IM "$tmp/mono.png" wbmp_1.wbmp;                            ref wbmp_1.wbmp exact
pbmtowbmp "$tmp/mono.pbm" > wbmp_netpbm.wbmp 2>/dev/null;   ref wbmp_netpbm.wbmp exact

printf '%s\n' "${manifest[@]}" > manifest.txt
echo "made $(wc -l < manifest.txt) references in $out"
