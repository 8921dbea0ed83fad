import { describe, expect, it } from 'vitest';
import { messageVerification } from './journalDocument';

describe('journal verification message', () => {
  it.each([
    [{ intact: true, total: 12 }, 'Chaîne SHA-256 intacte (12 entrées).'],
    [{ intact: false, total: 12, anomalieIndex: 4 }, "Anomalie détectée à l'index 4."],
    [
      { intact: false, total: 2, anomalieIndex: 2, manquantes: 3 },
      "Anomalie détectée à l'index 2 : 3 entrée(s) manquent à la fin du journal (2 présentes, 5 enregistrées auparavant).",
    ],
  ])('%o reads %s', (r, texte) => {
    expect(messageVerification(r)).toBe(texte);
  });
});
