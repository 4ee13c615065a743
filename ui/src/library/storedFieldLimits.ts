// The longest text the library keeps in each stored field (in UTF-16 code units; addresses and
// validators are ASCII). The table is shared with the host, whose build reads the same file: the
// host bounds what it hands the page to store to it, and the backup reader takes everything up
// to it, so that a backup of whatever the library holds can always be restored. It also holds the
// largest backup file (128 MiB), which the host applies to the bytes it writes and opens, and the
// page to the units of the text it builds and reads.
//
// An article's id is its feed's id, ":" and the item's id as the host makes it (its first 600
// characters, each at most two units), so the article id limit follows from the other two.

import limits from "./storedFieldLimits.json";

export const STORED_FIELD_LIMITS = limits;
