#pragma once

// The DNS record editor: adds a record to a zone, or edits or deletes one. The root keeps one
// editor per record id ("new" for a new record). Not built yet: the scaffold with its header.

#include "screens/ZoneScreen.h"

#include <optional>

class SubHeader;

class DNSRecordView : public ZoneScreen {
    Q_OBJECT
public:
    // No record: the form for a new record.
    DNSRecordView(ScreenContext context, Zone zone, std::optional<DNSRecord> record, QWidget* parent = nullptr);

    const std::optional<DNSRecord>& record() const { return m_record; }

protected:
    void sync() override;

private:
    std::optional<DNSRecord> m_record;
    SubHeader* m_header;
};
