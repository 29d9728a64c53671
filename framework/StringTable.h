#pragma once
#include <QString>

#include <string>

// The system's texts by their string-table ids (resources/strings/*.tsv); empty for an
// unknown id.
std::string LoadString(unsigned id);
QString LoadQString(unsigned id);
