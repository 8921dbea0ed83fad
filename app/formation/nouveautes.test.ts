import { describe, expect, it } from 'vitest';
import produit from '../../produit.json';
import {
  JOURNAL_NOUVEAUTES,
  enteteVersion,
  libellePoints,
  versionsFiltrees,
  type Filtre,
  type VersionJournal,
} from './nouveautes';

const affiche = (journal: readonly VersionJournal[], filtre: Filtre) =>
  versionsFiltrees(journal, filtre).map((v) => [enteteVersion(v), libellePoints(v.changements.length)]);

const ancienne: VersionJournal = {
  version: '2.1.0',
  date: '15/09/2026',
  resume: 'Version précédente.',
  changements: [
    { categorie: 'Corrections', texte: 'Un total corrigé.' },
    { categorie: 'Corrections', texte: 'Un libellé corrigé.' },
    { categorie: 'Nouveautés', texte: 'Un écran ajouté.' },
  ],
};

describe('news journal filters', () => {
  it.each<[Filtre, string[][]]>([
    ['Tout', [['Version 2.2.0 — 02/12/2026 (Version actuelle)', '2 points']]],
    ['Nouveautés', [['Version 2.2.0 — 02/12/2026 (Version actuelle)', '1 point']]],
    ['Améliorations', [['Version 2.2.0 — 02/12/2026 (Version actuelle)', '1 point']]],
    ['Corrections', []],
  ])('the shipped journal under "%s"', (filtre, attendu) => {
    expect(affiche(JOURNAL_NOUVEAUTES, filtre)).toEqual(attendu);
  });

  it.each<[Filtre, string[][]]>([
    ['Corrections', [['Version 2.1.0 — 15/09/2026', '2 points']]],
    [
      'Nouveautés',
      [
        [`Version ${produit.version} — 02/12/2026 (Version actuelle)`, '1 point'],
        ['Version 2.1.0 — 15/09/2026', '1 point'],
      ],
    ],
  ])('an older version keeps its own number and only its changes of "%s"', (filtre, attendu) => {
    expect(affiche([...JOURNAL_NOUVEAUTES, ancienne], filtre)).toEqual(attendu);
  });

  it('the first entry always shows the running version', () => {
    const journal = [{ ...JOURNAL_NOUVEAUTES[0], version: '0.0.1' }];
    expect(versionsFiltrees(journal, 'Tout')[0].version).toBe(produit.version);
  });
});
