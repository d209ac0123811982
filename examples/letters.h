0 BEGIN PGM 5 MM
1 ; a program in the usual style: the upper-case letters inside
2 ; its words draw strokes of their own (see backplot(1))
3 BLK FORM 0.1 Z X+0 Y+0 Z-20
4 BLK FORM 0.2 X+100 Y+60 Z+0
5 TOOL CALL 1 Z S2000
6 L Z+50 R0 FMAX M3
7 L X+30 Y+30 R0 F MAX
8 CYCL DEF 200 DRILLING
9 Q200=+2 ;SET-UP CLEARANCE
10 Q201=-15 ;DEPTH
11 L X+30 Y+30 R0 F9999 M99
12 L X+70 R0 F9999 M99
13 L Z+50 R0 F9999 M5
14 END PGM 5 MM
