#include "filelistform.h"

Tmd5filelist *md5filelist = nullptr;

Tmd5filelist::Tmd5filelist(QWidget *parent) : QDialog(parent) {
    // Set first: code run from here on may already reach the form through it.
    md5filelist = this;
    setObjectName(QStringLiteral("md5filelist"));
}

Tmd5filelist::~Tmd5filelist() {
    if (md5filelist == this)
        md5filelist = nullptr;
}
