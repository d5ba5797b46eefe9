#pragma once

// The syntax gate of the network-shape lines (SUBNET, LINK, ATM-LINK,
// DIS-IP-ADDRESS, IP-ADDRESS, IPV6-ADDRESS, IP-SUBNET-MASK) before the reader
// stores them: false drops the line, after a message naming the file line.
bool IO_ValidateCachedLines(const char *lineText, int lineNumber);
