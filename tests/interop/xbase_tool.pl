# Writes and reads dBASE IV tables with Perl XBase (libdbd-xbase-perl), for the
# engine's interop tests. Prints the same canonical form as dbf_tool.py:
# one line per record, "<flag>|<NAME>=<value>|...", text and memo as hex.
#
#   xbase_tool.pl write DIR BLOCKSIZE   XBase writes DIR/xb.dbf (dBASE IV with memo)
#   xbase_tool.pl dump FILE             XBase reads FILE
use strict;
use warnings;
use XBase;

sub canon {
    my ($type, $value) = @_;
    return '' unless defined $value;
    if ($type eq 'C') { $value =~ s/ +$//; return unpack('H*', $value); }
    if ($type eq 'M') { return unpack('H*', $value); }
    if ($type eq 'N' or $type eq 'F') {
        return '' if $value =~ /^\s*$/;
        $value = sprintf('%.6f', $value);
        $value =~ s/0+$//;
        $value =~ s/\.$//;
        $value = '0' if $value eq '-0';
        return $value;
    }
    if ($type eq 'L') { return $value ? 'T' : 'F'; }
    if ($type eq 'D') { return $value; }
    die "unknown column type $type\n";
}

sub line {
    my ($deleted, $names, $types, @values) = @_;
    my $out = $deleted ? '*' : '-';
    for my $i (0 .. $#$names) { $out .= '|' . $names->[$i] . '=' . canon($types->[$i], $values[$i]); }
    return "$out\n";
}

my @names = qw(PORADIE NAZOV_CD CONT_MP3 SUBORY IN_DATE_1 POZNAMKA);
my @types = qw(N C L M D C);
# CP1250 bytes: "Žltý kôň", "Príliš žluťoučký".
my @rows = (
    [1, "\x8Elt\xFD k\xF4\xF2", 1, "\\Hudba\\\x8Elt\xFD.mp3,A---,5.3.2003,4711\r\n\\Hudba,----,5.3.2003,0\r\n", '20030305', 'pozn'],
    [2, 'DISK_2', 0, '', undef, ''],
    [3, "Pr\xEDli\x9A \x9Elu\x9Do\xE8k\xFD", undef, "riadok 1\r\nriadok 2\r\n" x 150, '19991231', 'x' x 40],
    [4, 'deleted one', 1, "gone\r\n", '20200101', ''],
    [5, 'exact', 0, 'y' x 56, '20240229', 'memo filling whole blocks of 64'],
);

sub write_table {
    my ($dir, $blocksize) = @_;
    my $table = XBase->create(name => "$dir/xb.dbf", version => 0x0B, codepage => 0xC8,
        field_names => \@names, field_types => \@types,
        field_lengths => [6, 60, 1, 10, 8, 40], field_decimals => [0, 0, 0, 0, 0, 0])
        or die XBase->errstr;
    $table->close;
    if ($blocksize != 512) {
        # XBase always creates 512-byte blocks; other dBASE IV writers use
        # other sizes, and XBase then writes with the size of the header.
        open(my $fh, '+<', "$dir/xb.dbt") or die $!;
        binmode $fh;
        seek($fh, 20, 0);
        print $fh pack('v', $blocksize);
        close $fh;
    }
    $table = XBase->new("$dir/xb.dbf") or die XBase->errstr;
    for my $i (0 .. $#rows) {
        $table->set_record($i, @{$rows[$i]}) or die $table->errstr;
    }
    $table->delete_record(3) or die $table->errstr;
    $table->close;
    for my $i (0 .. $#rows) { print line($i == 3, \@names, \@types, @{$rows[$i]}); }
}

sub dump_table {
    my ($file) = @_;
    my $table = XBase->new($file) or die XBase->errstr;
    my @n = map { uc } $table->field_names;
    my @t = $table->field_types;
    for my $i (0 .. $table->last_record) {
        my ($deleted, @values) = $table->get_record($i);
        die "record $i: " . $table->errstr unless defined $deleted;
        print line($deleted, \@n, \@t, @values);
    }
    $table->close;
}

my $command = shift @ARGV;
if ($command eq 'write') { write_table(@ARGV); }
elsif ($command eq 'dump') { dump_table(@ARGV); }
else { die "unknown command $command\n"; }
