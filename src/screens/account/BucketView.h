#pragma once

// The bucket browser: one R2 bucket folder by folder, with folder sizes and further pages. Not
// built yet: the scaffold with its header.

#include "screens/ScreenView.h"

class SubHeader;

class BucketView : public ScreenView {
    Q_OBJECT
public:
    BucketView(ScreenContext context, QString name, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }

protected:
    void sync() override;

private:
    QString m_name;
    SubHeader* m_header;
};
