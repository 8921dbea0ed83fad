import { describe, expect, it } from 'vitest';
import limites from '../../regles/limites_entrees.json';
import { TABLES_MODULES } from './catalogue';
import { controlerFiche } from './controleEntrees';

// The same cases drive the team server's tests: what one side accepts, the other does.
interface Cas {
  cas: string;
  table: string;
  fiche: unknown;
  attendu: { ok?: true; erreur?: string };
}

/** Expands the shorthand of the shared cases into the record they stand for. */
function developper(fiche: unknown): unknown {
  if (fiche === null || typeof fiche !== 'object' || Array.isArray(fiche)) return fiche;
  const r: Record<string, unknown> = {};
  for (const [cle, v] of Object.entries(fiche as Record<string, unknown>)) {
    if (cle === 'champs_numerotes') {
      for (let i = 1; i <= (v as number); i++) r[`c${i}`] = 1;
    } else if (cle === 'cle_longue') {
      r['k'.repeat(v as number)] = 1;
    } else if (v !== null && typeof v === 'object' && 'repeter' in v) {
      const { repeter, fois } = v as { repeter: string; fois: number };
      r[cle] = repeter.repeat(fois);
    } else r[cle] = v;
  }
  return r;
}

describe('record received from outside', () => {
  it.each((limites.cas as Cas[]).map((c) => [c.cas, c] as const))('%s', (_nom, c) => {
    const r = controlerFiche(c.table, developper(c.fiche));
    if (c.attendu.ok) expect(r.ok).toBe(true);
    else expect(r).toEqual({ ok: false, message: c.attendu.erreur });
  });

  it('knows exactly the module tables of the catalogue', () => {
    expect([...limites.tables].sort()).toEqual([...TABLES_MODULES].sort());
  });

  it('refuses numbers that JSON cannot carry', () => {
    for (const v of [NaN, Infinity, -Infinity]) {
      expect(controlerFiche('ventes_factures', { id: 'a', quantite: v }).ok).toBe(false);
    }
  });
});
