"""The acceleration units: as the tools' --unit options name them, and as
the header words of records and tables write them (a header word holds no
slash, so m/s2 is written ms-2)."""

# --unit's choices and the word each is written as.
OPTION_WORD = {"gal": "gal", "g": "g", "m/s2": "ms-2"}
# Every unit a header word may name, with its size in cm/s² (1 g = 980.665
# cm/s²), as rspec-import and rspec-rotd know them.
GAL_PER = {"gal": 1.0, "g": 980.665, "mg": 0.980665, "ms-2": 100.0}
WORDS = tuple(GAL_PER)
