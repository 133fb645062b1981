/** A new passphrase's length, in UTF-16 code units as the platform counts them. */
export const PASSPHRASE_MIN = 14;
export const PASSPHRASE_MAX = 1024;
