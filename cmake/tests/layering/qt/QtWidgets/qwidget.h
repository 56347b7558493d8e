// a stand-in for the header of the same name in Qt's include root
