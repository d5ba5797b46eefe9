#pragma once

#include <QList>
#include <QString>

class SAbstractComponent;
class SModVariableEntry;
class SSDPropertyDialogWidget;

// The address checks a property page runs on the pending changes of a
// subnet or a link before Apply writes them. Each reads the pending values
// (the element's stored ones where nothing is pending), warns in a "Kelio"
// box on the first problem, takes the offending entries out of the pending
// list and answers false; nothing is written to the element. The entries
// taken out are appended to rejected when it is given; the caller owns them
// unless a page was given to the IPv4 check, which takes them back (and so
// deletes them) itself.

// The first pending IPv6 network of a subnet, or of a link, with its prefix
// length.
bool validateIpv6SubnetChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                              QList<SModVariableEntry *> *rejected = nullptr);
// The IPv4 network addresses and mask: no multicast or loopback network, a
// mask of contiguous ones wide enough for the link ends already on the
// network and aligned with the address, and no broadcast address.
bool validateIpv4AddressChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                               SSDPropertyDialogWidget *page);
// No IPv6 network that is multicast or the loopback address.
bool validateIpv6AddressChange(SAbstractComponent *element, QList<SModVariableEntry *> &pending,
                               QList<SModVariableEntry *> *rejected = nullptr);

// A multicast group address typed for an application. An IPv6 group must
// be a transient multicast address and becomes its canonical text with all
// eight groups written out; an IPv4 group is padded in front with "0."
// parts to four and must be a multicast address, 255.255.255.255, or the
// broadcast address of an IPv4 network that the element's source reaches
// (element may be null). On refusal, message holds the text to show; value
// may have been padded, and the caller takes it back.
bool checkMulticastGroupAddress(QString &value, SAbstractComponent *element, QString &message);
