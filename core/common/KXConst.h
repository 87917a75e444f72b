#pragma once
// The product's shared enumerations. Their ordinals are stored in settings and
// layout files and seen by scripts, so the order of the values never changes.

// Header, footer and filter fields.
enum TKXField : int {
    phfNone,
    phfProject,
    phfSEQName,
    phfGroup,
    phfLayout,
    phfImage,
    phfMeasDate,
    phfMeasDateTime,
    phfPageNo,
    phfPageOfPages,
    phfFeature,
    phfTraceID,
    phfUser1,
    phfUser2,
    phfUser3,
    phfUser4,
    phfUser5,
    phfUser6,
    phfUser7,
    phfUser8,
    phfUser9,
    phfUser10,
    phfCurrentDate
};

// Which records a field list draws its values from.
enum TFieldListOption : int {
    floCurrentRecord,
    floAllSelectedRecords,
    floDistinctSelectedRecords,
    floAllRecords,
    floDistinctRecords,
    floFilterContent
};

// The statistics results that tables and charts show.
enum TStatResult : int {
    statNone,
    statXBar,
    statMin,
    statMax,
    statRange,
    statStdDev,
    statCp,
    statCpk,
    statMeff,
    statOKPercent,
    statNOKPercent,
    statLastActual,
    statLastDeviation,
    charGage
};

// How table cells are coloured by status: plain, stop-light text, stop-light background.
enum TKXCellColorMode : int { ccmStandard, ccmStopLightText, ccmStopLightBackground };

enum TKXFileEncoding : int { feDefault, feAnsi, feUTF8 };

// How a characteristic is named: by group and label, or by label alone.
enum TKXCharIdent : int { ciGroupLabel, ciLabel };

enum TKXScanFileNameFormat : int { sffCharId, sffCharLabel };

enum TKXDataLoadMode : int { lmUpdateAll, lmAddNewFiles };

enum TDataLoadOrder : int { loTopDown, loBottomUp };

// The date window of the measurement index.
enum TKXDateTimeFilter : int { dtfOff, dtfDate, dtfDays, dtfHours, dtfShifts };

enum TKXProgressState : int { lpsStart, lpsChange, lpsEnd };

// The level at which dashboard objects count results: values, measurements,
// features, characteristics.
enum TKXAggregation : int { agActual, agItem, agFeature, agCharacteristic };

// How dashboard objects rate a missing value (and the KPI box a valid value
// without tolerance limits).
enum TUnmeasuredChars : int { ucIgnore, ucUnrated, ucRatedOK, ucRatedNOK };
