#pragma once

#include <QString>

// Printer and serial ports by their suite names. COM1 to COM4 are /dev/ttyS0
// to /dev/ttyS3 (COMn in general /dev/ttyS<n-1>) and LPTn is /dev/lp<n-1>;
// a site maps any of them elsewhere (a USB adapter, say) with a value of the
// settings store: application "SYS", section "Ports", key the port name in
// upper case, value the device path.

// True when the port's device can be opened for reading and writing and no
// other program uses it: false while another process holds it open, while
// its lock file (LCK..ttyS0 and the like in /var/lock, or the folder the
// settings store names under "SYS", "Ports", "LockDir") names a live process
// other than this one, or while its holder keeps it in exclusive mode. Names
// that are no LPT or COM port are refused without touching any device; the
// device is opened without blocking and without becoming this program's
// controlling terminal.
bool ChkPort(const QString& name);

// Puts COM1 to COM4 (exactly so written) to 9600 baud, 8 data bits, no
// parity, 1 stop bit with "stty -F DEVICE 9600 cs8 -parenb -cstopb", and is
// true only when the device then reads back those settings.
bool ResetComPort(const QString& name);

// The device a port name stands for; empty for a name that is no port.
QString portDevice(const QString& name);
