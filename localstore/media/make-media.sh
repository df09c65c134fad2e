#!/bin/sh
# Makes the local store's media: short H.264/AAC clips (course videos and
# previews), course thumbnails, software tiles and author avatars.
# Usage: make-media.sh FFMPEG OUTPUT_DIR
set -eu
FF="$1"; OUT="$2"
mkdir -p "$OUT"
ff() { "$FF" -hide_banner -loglevel error -nostdin -y "$@"; }
exact="-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1"

clip() { # name source seconds size tone
  ff -f lavfi -i "$2=duration=$3:size=$4:rate=25" -f lavfi -i "sine=frequency=$5:duration=$3" \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 48k -shortest \
     -movflags +faststart $exact "$OUT/$1.mp4"
}
clip clip1 testsrc 3 320x240 440
clip clip2 testsrc2 2 320x240 660
clip clip3 smptebars 4 480x270 330
clip clip4 rgbtestsrc 3 320x240 550
clip preview1 testsrc2 2 480x270 880
clip preview2 testsrc 2 480x270 220

n=1
for c in 0x3b6ea5 0xcd457f 0x97bf0d 0xe0a100 0x6a4fb3 0x009ee0; do
  ff -f lavfi -i "color=c=$c:size=314x142,drawgrid=w=40:h=40:t=2:c=white@0.35" -frames:v 1 $exact "$OUT/thumb$n-large.jpg"
  ff -i "$OUT/thumb$n-large.jpg" -vf scale=157:71 -frames:v 1 $exact "$OUT/thumb$n.jpg"
  ff -i "$OUT/thumb$n-large.jpg" -vf scale=80:36 -frames:v 1 $exact "$OUT/thumb$n-small.jpg"
  ff -f lavfi -i "color=c=$c:size=120x90,drawbox=x=30:y=15:w=60:h=60:color=white@0.8:t=fill" -frames:v 1 $exact "$OUT/soft$n.png"
  n=$((n + 1))
done
n=1
for c in 0x2c2d2f 0x5e3a7f 0x1d6b52; do
  ff -f lavfi -i "color=c=$c:size=64x64,drawbox=x=20:y=10:w=24:h=24:color=0xe7e7e7:t=fill,drawbox=x=12:y=38:w=40:h=26:color=0xe7e7e7:t=fill" -frames:v 1 $exact "$OUT/avatar$n.png"
  n=$((n + 1))
done
