import { describe, expect, it } from 'vitest';
import { resumeSauvegarde, type ReglagesSauvegarde } from './reglages';

const JOUR = 86_400_000;
const MAINTENANT = Date.UTC(2026, 11, 14, 12, 0);
const avec = (derniereMs: number): ReglagesSauvegarde => ({
  actif: false,
  dossier: '',
  derniereMs,
  empreinteDerniere: '',
});

describe("the dashboard's backup line", () => {
  it.each([
    ['never, nothing to lose', 0, false, false, /^Aucune sauvegarde enregistrée/],
    ['never, with data', 0, true, true, /^Aucune sauvegarde de vos données : exportez/],
    ['yesterday', MAINTENANT - JOUR, true, false, /^Dernière sauvegarde le \d{2}\/\d{2}\/\d{4} \d{2}:\d{2}\.$/],
    ['exactly a week ago', MAINTENANT - 7 * JOUR, true, false, /^Dernière sauvegarde le .*\.$/],
    ['eight days ago', MAINTENANT - 8 * JOUR, true, true, /il y a plus de 7 jours : exportez/],
  ])('%s', (_cas, derniere, donnees, alerte, texte) => {
    const r = resumeSauvegarde(avec(derniere), MAINTENANT, donnees);
    expect(r.alerte).toBe(alerte);
    expect(r.texte).toMatch(texte);
  });
});
