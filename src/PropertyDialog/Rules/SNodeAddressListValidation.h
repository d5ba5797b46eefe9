#pragma once

#include <QString>

class S3DVisualizerScenario;

// Checks a list of node ids, "thru" ranges, interface addresses and host
// names against a scenario and returns what it knows, in expanded form: ids
// and addresses in text order, then host names in input order, separated by
// single blanks. Removed entries are reported: with reportToLog in the error
// log as information, otherwise in an information box. Without a scenario
// (none given and none current) the result is empty.
QString validateNodeAddressList(QString text, bool reportToLog, S3DVisualizerScenario *scenario = nullptr);
