0 BEGIN PGM 4 MM
1 ; 2-d outline of a plate with a round notch, for a plotter, a laser or
2 ; a flame cutter: no z words at all, so the outline is drawn flat
3 L X-10 Y+30 R0 F9999
4 L X+0 RL F600
5 L Y+50
6 CC X+10 Y+50
7 C X+10 Y+60 DR-
8 L X+35
9 CC X+50 Y+60
10 C X+50 Y+45 DR+
11 C X+65 Y+60 DR+
12 L X+90
13 CC X+90 Y+50
14 C X+100 Y+50 DR-
15 L Y+15
16 CR X+85 Y+0 R+15 DR-
17 L X+60
18 L Y+10
19 RND R3
20 L X+40
21 RND R3
22 L Y+0
23 L X+10
24 CT X+0 Y+10
25 L Y+30
26 L X-10 R0 F9999
27 END PGM 4 MM
