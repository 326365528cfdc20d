#pragma once

#include <QDialog>

// The checksum list dialog; hidden until the main window shows it modally.
class Tmd5filelist : public QDialog {
    Q_OBJECT
public:
    explicit Tmd5filelist(QWidget *parent = nullptr);
    ~Tmd5filelist() override;
};

extern Tmd5filelist *md5filelist;
