// Table entries (layers, line types, text styles, dimension styles) and block headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapview/dxf/DxfGroups.h"

// Base of the named table entries. Callers use Read, which drives the subclass through ReadOwn; a
// new entry type needs only its fields and that override.
class CDxfTableEntry {
public:
    virtual ~CDxfTableEntry() = default;
    // Reads the entry's own groups, then the groups every entry has.
    void Read(const DxfGroups& groups);

    std::wstring name;
    int32_t handle = 0;
    // Holds group 70 in full, while a line type or dimension style also keeps its low 8 bits in a
    // field of its own.
    int32_t flags = 0;
    std::wstring subclassMarker;
    int32_t ownerHandle = 0;
    int32_t reactorHandle = 0;

protected:
    // Called once per group, with i the group's index. It also receives the codes the base class
    // handles, so an override must ignore whatever it does not know.
    virtual void ReadOwn(const DxfGroups& groups, size_t i) = 0;
};

class CDxfLayer : public CDxfTableEntry {
public:
    // Entities with colour 256 take this value. If the layer gave no colour it is 256 too, and
    // they draw with palette entry 256.
    int32_t colorIndex = 256;
    std::wstring lineTypeName;
    int32_t plotFlag = 0;
    int32_t lineWeight = 0;
    int32_t plotStyleHandle = 0;
    // A negative colour switches the layer off: its entities are neither drawn nor measured.
    bool IsHidden() const { return colorIndex < 0; }

protected:
    void ReadOwn(const DxfGroups& groups, size_t i) override;
};

class CDxfLineType : public CDxfTableEntry {
public:
    // Upper limit on stored dashes, so a damaged file cannot grow the list without end.
    static constexpr size_t kMaxDashes = 30;
    std::wstring description;
    uint8_t typeFlags = 0;
    int16_t dashCount = 0;
    double patternLength = 0;
    std::vector<double> dashLengths;

protected:
    void ReadOwn(const DxfGroups& groups, size_t i) override;
};

class CDxfTextStyle : public CDxfTableEntry {
public:
    std::wstring faceName = L"Times New Roman";
    // Zero, the default, means the style supplies no height.
    double fixedHeight = 0;
    double widthFactor = 0;
    double obliqueAngle = 0;
    double lastHeight = 0;
    int32_t generationFlags = 0;
    std::wstring fontFile;
    std::wstring bigFontFile;

protected:
    void ReadOwn(const DxfGroups& groups, size_t i) override;
};

class CDxfDimStyle : public CDxfTableEntry {
public:
    std::wstring arrowBlock1, arrowBlock2;
    uint8_t styleFlags = 0;
    double arrowSize = 0, extensionOffset = 0, extensionExtension = 0, dimensionExtension = 0;
    double textHeight = 0, gap = 0;
    uint8_t textPlacement = 0;
    int16_t dimLineColor = 0, extLineColor = 0, textColor = 0;

protected:
    void ReadOwn(const DxfGroups& groups, size_t i) override;
};

// Header of a block: its name, layer, flags and base point, without the entities inside it. It is
// not a table entry and keeps no handles.
class CDxfBlock {
public:
    void Read(const DxfGroups& groups);
    std::wstring name;
    std::wstring layerName;
    uint8_t flags = 0;
    double baseX = 0, baseY = 0, baseZ = 0;
};
