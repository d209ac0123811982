#!/usr/bin/perl
# Reads a terminal screen as `tmux capture-pane -p -e` prints it and writes
# one line per row, two characters per cell: what the cell holds (b for a
# braille cell with dots, a blank for a blank, else the character itself, ?
# beyond ASCII) and its colour as a palette index in hex (- for the default,
# a blank for a blank cell, whose colour cannot be seen).
use strict;
use warnings;

# ANSI colour n (0-7 normal, 8-15 bright) to the palette index that looks the same.
my @palette = (0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15);

my $fg = -1;    # capture-pane carries the colours from one line to the next
while (my $line = <STDIN>) {
    chomp $line;
    my $out = '';
    while (length $line) {
        if ($line =~ s/^\e\[([0-9;:]*)m//) {
            my @p = split /[;:]/, $1;
            @p = (0) unless @p;
            while (@p) {
                my $v = shift @p;
                $v = 0 if $v eq '';
                if ($v == 0 || $v == 39) { $fg = -1 }
                elsif ($v >= 30 && $v <= 37) { $fg = $palette[$v - 30] }
                elsif ($v >= 90 && $v <= 97) { $fg = $palette[$v - 90 + 8] }
                elsif ($v == 38 || $v == 48) {
                    my $kind = shift @p // 0;
                    if ($kind == 5) {
                        my $n = shift @p // 0;
                        $fg = $n < 16 ? $palette[$n] : -1 if $v == 38;
                    } elsif ($kind == 2) {
                        splice @p, 0, 3;
                    }
                }
            }
            next;
        }
        if ($line =~ s/^\e\[[0-9;?]*[A-Za-z]//) { next }    # anything else capture-pane may add
        my $ch = substr $line, 0, 1, '';
        my $cp = ord $ch;
        my $kind;
        if ($cp > 0x2800 && $cp <= 0x28FF) { $kind = 'b' }
        elsif ($cp == 0x2800 || $ch eq ' ') { $kind = ' ' }
        elsif ($cp > 32 && $cp < 127) { $kind = $ch }
        else { $kind = '?' }
        $out .= $kind eq ' ' ? '  ' : $kind . ($fg < 0 ? '-' : sprintf('%x', $fg));
    }
    $out =~ s/(  )+$//;    # blanks at the end of a row show only when they were written
    print "$out\n";
}
