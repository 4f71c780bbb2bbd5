# Writes a catalogue main.dbf/main.dbt with Perl XBase (dBASE IV with memo),
# for the search tests. Input as for foreign_catalogue.py.
#
#   foreign_catalogue.pl DIR BLOCKSIZE < discs
use strict;
use warnings;
use XBase;

my ($dir, $blocksize) = @ARGV;
my @names = qw(PORADIE NAZOV_CD CONT_MP3 SUBOROV_CD SUBORY POZNAMKA IN_DATE_1);
my $table = XBase->create(name => "$dir/main.dbf", version => 0x0B, codepage => 0xC8,
    field_names => \@names, field_types => [qw(N C L N M C D)],
    field_lengths => [6, 254, 1, 8, 10, 70, 8], field_decimals => [0, 0, 0, 0, 0, 0, 0])
    or die XBase->errstr;
$table->close;
if ($blocksize != 512) {
    # XBase creates 512-byte blocks and writes with the size the header gives.
    open(my $fh, '+<', "$dir/main.dbt") or die $!;
    binmode $fh;
    seek($fh, 20, 0);
    print $fh pack('v', $blocksize);
    close $fh;
}
$table = XBase->new("$dir/main.dbf") or die XBase->errstr;
my $i = 0;
while (my $line = <STDIN>) {
    chomp $line;
    my ($number, $name, $music, $count, $memo, $note, $date) = split(/\t/, $line, -1);
    $table->set_record($i++, $number, pack('H*', $name), $music eq 'T' ? 1 : 0, $count, pack('H*', $memo),
        pack('H*', $note), $date eq '' ? undef : $date) or die $table->errstr;
}
$table->close;
