"""The program's texts that carry its name and version, spelled out as the players read them,
for the tests written in Python (texts.h holds the same for the C++ tests)."""

NAME = "Quibbet"
TITLE = "Quibbet 1.1"
VERSION_LABEL = "Ver 1.1"
