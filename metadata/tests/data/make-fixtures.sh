#!/usr/bin/env bash
# Regenerates the small image fixtures of the image metadata tests.
# Needs ImageMagick (convert) and exiftool; the results are committed, so the
# tests themselves need neither.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert

# A camera-style JPEG: orientation, flash, exposure, GPS south/west, IPTC.
$convert -size 8x6 xc:'#3080c0' -density 240 -units PixelsPerInch photo.jpg
exiftool -q -overwrite_original \
  -Make='Kelcam' -Model='K-1 Mark II' -Software='Kelvane Tests 1.0' \
  -ImageDescription='A blue rectangle' -Copyright='(c) Kelvane tests' \
  -Orientation#=6 -EXIF:Flash#=25 -ExposureTime=0.004 -FNumber=2.8 -FocalLength=35 \
  -ShutterSpeedValue=0.004 -ISO=100 -DateTimeOriginal='2023:07:14 18:03:22' \
  -ExifImageWidth=8 -ExifImageHeight=6 \
  -OwnerName='Ada Owner' -SerialNumber='BODY123' -LensMake='KelLens' -LensModel='KL 35mm F2.8' \
  -LensSerialNumber='LENS456' -XMP-aux:SerialNumber='AUX999' \
  -GPSLatitude=33.8688 -GPSLatitudeRef=S -GPSLongitude=151.2093 -GPSLongitudeRef=W \
  '-IPTC:Keywords=sea' '-IPTC:Keywords=sky' -IPTC:Caption-Abstract='Harbour view' \
  -IPTC:Category='TRV' -IPTC:Credit='Kel Press' \
  photo.jpg

# A JPEG without any metadata segment but the JFIF header.
$convert -size 5x3 xc:gray -colorspace Gray -strip plain-gray.jpg

# A PNG with an alpha channel and a physical pixel size of 2835 px/m (72 dpi).
$convert -size 4x2 xc:'rgba(255,0,0,0.5)' -density 28.35 -units PixelsPerCentimeter -define png:exclude-chunks=date,time,gAMA,cHRM,bKGD PNG32:alpha.png

# A TIFF at 300 dpi with a TIFF description.
$convert -size 6x4 xc:white -density 300 -units PixelsPerInch -compress none page.tif
exiftool -q -overwrite_original -ImageDescription='Scanned page' -Orientation#=1 page.tif

# A GIF whose only colour is transparent, and a lossless WebP with alpha.
$convert -size 3x2 xc:'rgba(0,0,255,0)' clear.gif
$convert -size 3x2 xc:'rgba(0,0,255,0.5)' -define webp:lossless=true alpha.webp
