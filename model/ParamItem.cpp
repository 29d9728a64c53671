/*
 * Copies and resets instrument parameters. Copying a ParamValue carries both its number and
 * whether the instrument is known to hold it, and the copy constructor runs through this
 * assignment.
 */
#include "model/ParamItem.h"

ParamItem& ParamItem::operator=(const ParamItem& other)
{
    if (this == &other) {
        return *this;
    }
    used = other.used;
    kind = other.kind;
    nameCh = other.nameCh;
    nameEn = other.nameEn;
    addr = other.addr;
    lastValue = other.lastValue;
    value = other.value;
    defaultValue = other.defaultValue;
    minValue = other.minValue;
    maxValue = other.maxValue;
    m_reserved = other.m_reserved;
    permission = other.permission;
    note = other.note;
    return *this;
}

void ParamItem::Clear()
{
    used = false;
    kind = 0;
    nameCh.clear();
    nameEn.clear();
    addr = 0;
    // Default values are held zeros, not known ones.
    lastValue = ParamValue();
    value = ParamValue();
    defaultValue = 0;
    minValue = 0;
    maxValue = 0;
    m_reserved = {};
    permission = 0;
    note.clear();
}
