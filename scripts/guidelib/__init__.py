# Pieces of scripts/guide: the program under --drive, its English resources, a
# caster, the pictures and the guide's pages.
