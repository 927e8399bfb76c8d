// d88conv: converts floppy disks between D88 and the other image formats, and never loses
// anything silently.
//
// The run: read the command line; find each input's format (its extension, unless --from says
// it, and refused where its content says another) and count its disks; pick the disks; name the
// outputs and refuse any that exists, unless --force; then one disk at a time, read it into
// memory, check that it fits a raw or FDI target (listing every loss on standard error), and
// write it to a temporary file beside its output. Only when every disk has gone through are the
// temporary files renamed to the outputs; a refused or failed run removes them and leaves
// nothing behind.
//
// Exit status: 0 when everything was converted whole; 2 when --lossy converted with losses; 1 on
// a usage error, an input that cannot be read, a conversion refused for its losses, or a failure
// of the host.
#ifndef D88_CONV_CONVTOOL_H
#define D88_CONV_CONVTOOL_H

int runConv(int argc, char** argv);

#endif
