// gv FILE: stand-in for the PostScript viewer on machines without a display.
// It shows nothing and succeeds, so that a fit run here behaves as on a
// desktop, where the real viewer opens the summary sheet.
int main() { return 0; }
