/*
 * Fills table entries and block headers from spans of DXF group codes. For a table entry, Read
 * passes each group to the subclass's ReadOwn, then goes over the same span again for the fields
 * shared by all entries. A block has no such base and reads its span in a single pass. Codes
 * without a case are skipped and absent ones leave the field as it was, so an object should be
 * fresh when it is read. When a single-valued code repeats, the last one wins.
 */
#include "mapview/dxf/DxfTables.h"

// Both passes see every group, so one code can fill two fields: for a line type, 70 sets typeFlags
// in the first pass and flags in the second.
void CDxfTableEntry::Read(const DxfGroups& g)
{
    for (size_t i = g.begin(); i < g.end(); ++i) ReadOwn(g, i);
    for (size_t i = g.begin(); i < g.end(); ++i) {
        switch (g.Code(i)) {
        case 2: name = g.Text(i); break;
        case 5: handle = g.Handle(i); break;
        case 70: flags = g.Int(i); break;
        case 100: subclassMarker = g.Text(i); break;
        case 330: ownerHandle = g.Handle(i); break;
        case 360: reactorHandle = g.Handle(i); break;
        default: break;
        }
    }
}

void CDxfLayer::ReadOwn(const DxfGroups& g, size_t i)
{
    switch (g.Code(i)) {
    // The sign must survive, as a negative value is what marks the layer hidden.
    case 62: colorIndex = g.Int(i); break;
    case 6: lineTypeName = g.Text(i); break;
    case 290: plotFlag = g.Int(i); break;
    case 370: lineWeight = g.Int(i); break;
    case 390: plotStyleHandle = g.Handle(i); break;
    default: break;
    }
}

void CDxfLineType::ReadOwn(const DxfGroups& g, size_t i)
{
    switch (g.Code(i)) {
    case 3: description = g.Text(i); break;
    case 70: typeFlags = static_cast<uint8_t>(g.Int(i)); break;
    case 73: dashCount = static_cast<int16_t>(g.Int(i)); break;
    case 40: patternLength = g.Real(i); break;
    case 49:
        // Each 49 group adds one dash and those past kMaxDashes are dropped. dashCount comes from
        // group 73 and is not checked against the list, so only dashLengths.size() bounds an
        // index.
        if (dashLengths.size() < kMaxDashes) dashLengths.push_back(g.Real(i));
        break;
    default: break;
    }
}

void CDxfTextStyle::ReadOwn(const DxfGroups& g, size_t i)
{
    switch (g.Code(i)) {
    case 70: flags = g.Int(i); break;
    // CDxfText::Draw falls back on this height when the text's own is below 0.0001.
    case 40: fixedHeight = g.Real(i); break;
    case 41: widthFactor = g.Real(i); break;
    case 50: obliqueAngle = g.Real(i); break;
    case 42: lastHeight = g.Real(i); break;
    case 71: generationFlags = g.Int(i); break;
    case 3: fontFile = g.Text(i); break;
    case 4: bigFontFile = g.Text(i); break;
    default: break;
    }
}

// Codes are local to the entry type: 41 is the arrow size here but the width factor in a text
// style. The casts keep only the low 8 or 16 bits.
void CDxfDimStyle::ReadOwn(const DxfGroups& g, size_t i)
{
    switch (g.Code(i)) {
    case 6: arrowBlock1 = g.Text(i); break;
    case 7: arrowBlock2 = g.Text(i); break;
    case 70: styleFlags = static_cast<uint8_t>(g.Int(i)); break;
    case 41: arrowSize = g.Real(i); break;
    case 42: extensionOffset = g.Real(i); break;
    case 44: extensionExtension = g.Real(i); break;
    case 46: dimensionExtension = g.Real(i); break;
    case 140: textHeight = g.Real(i); break;
    case 147: gap = g.Real(i); break;
    case 77: textPlacement = static_cast<uint8_t>(g.Int(i)); break;
    case 176: dimLineColor = static_cast<int16_t>(g.Int(i)); break;
    case 177: extLineColor = static_cast<int16_t>(g.Int(i)); break;
    case 178: textColor = static_cast<int16_t>(g.Int(i)); break;
    default: break;
    }
}

void CDxfBlock::Read(const DxfGroups& g)
{
    for (size_t i = g.begin(); i < g.end(); ++i) {
        switch (g.Code(i)) {
        case 2:
        // Codes 2 and 3 share one field, so whichever comes later in the span names the block.
        case 3: name = g.Text(i); break;
        case 8: layerName = g.Text(i); break;
        case 70: flags = static_cast<uint8_t>(g.Int(i)); break;
        // The base point is kept as whole numbers, as the drawing's block headers are
        // read; a coordinate written with decimals is still a number, so no damage.
        case 10: baseX = g.LeadingInt(i); break;
        case 20: baseY = g.LeadingInt(i); break;
        case 30: baseZ = g.LeadingInt(i); break;
        default: break;
        }
    }
}
