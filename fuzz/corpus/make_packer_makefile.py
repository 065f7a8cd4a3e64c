#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_packer_makefile: a few packer makefiles over the pictures
(a.bmp, b.bmp) and palettes (game.pal, game.plt) that the target puts in its scratch folder."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "packer_makefile")

SEEDS = {
    "simple.txt": "#Generated\r\nSET INDIR\r\nSET OUTDIR .\r\n\r\nSIMPLE out.bm\r\n/t a game\r\n\r\n",
    "animated.txt": "ANIMATED anim.bm 3 7\na\nb /l/s\n-t a game.pal\n\nMESSAGE\nDone #1\n\n",
    "switch.txt": "switch sw.bm\na\nb\n\nSWITCH sw3.bm 3 9\na\nb\n\nANIMATED neg.bm -2\n\nANIMATED zero.bm 0\n",
    "errors.txt": "WAX x.wax\nCELLS\n\nFOO bar\nANIMATED bad.bm 256\na\n\nANIMATED e.bm\n\n"
                  "SET BOGUS x\nSIMPLE miss.bm\nnothere\n\nSWITCH short.bm 3\na\n\nSIMPLE z.bm\na\n",
    "others.txt": "FRAME f.fme\na\n\nDELT d.dlt\na game.plt\n\nANIM an.anm\na game.plt\nb game.plt\n\n",
    "fonts.txt": "FNT f.fnt 65 67 /h=2 /s=1 /u=0102\na\n/w=3\na game.pal\n\nFONT f.fon 32 3 /b=1 /c=2\n"
                 "a /a=2\n/a=4\nb\n\nFONT g.fon 0 2 /w=8 /h=2\n/a=1\n/a=2\n\nFNT back.fnt 9 8\n",
}

os.makedirs(HERE, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(text.encode("ascii"))
