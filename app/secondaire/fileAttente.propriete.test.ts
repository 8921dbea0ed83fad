// The offline queue under random sends, replays, network failures, revocations and
// conflicts, with changes queued while a replay runs: nothing is lost, nothing reaches
// the principal out of order, and a change accepted twice has one effect.
import { describe, expect, it } from 'vitest';
import { avecMutation, rejouer, type IssueEnvoi, type Mutation } from './fileAttente';

const GRAINES_REGRESSION: number[] = [];
const GRAINES = [...GRAINES_REGRESSION, ...Array.from({ length: 200 }, (_, i) => 17 + i * 104729)];

function aleatoire(graine: number) {
  let a = graine >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The principal as the queue meets it: applied operation ids, versions, and what it refuses. */
class Principal {
  appliquees = new Map<string, number>();
  ordre: string[] = [];
  versions = new Map<string, number>();
  reseau = true;
  revoque = false;
  refusees = new Set<string>();

  recevoir(m: Mutation): IssueEnvoi {
    if (!this.reseau) return { genre: 'horsLigne' };
    if (this.revoque) return { genre: 'revoque', erreur: 'révoquée' };
    if (this.refusees.has(m.op_uuid)) return { genre: 'refuse' };
    if (this.appliquees.has(m.op_uuid)) return { genre: 'accepte' };
    const id = String(m.record?.id ?? m.id);
    const courante = this.versions.get(id) ?? 0;
    if (m.type === 'upsert' && m.base_version !== undefined && m.base_version < courante) {
      return { genre: 'conflit', actuel: { id, version_enregistrement: courante } };
    }
    this.versions.set(id, Math.max(courante, m.base_version ?? courante) + 1);
    this.appliquees.set(m.op_uuid, (this.appliquees.get(m.op_uuid) ?? 0) + 1);
    this.ordre.push(m.op_uuid);
    return { genre: 'accepte' };
  }
}

describe('offline queue', () => {
  it.each(GRAINES)('seed %i', async (graine) => {
    const hasard = aleatoire(graine);
    const p = new Principal();
    let file: Mutation[] = [];
    const faites: Mutation[] = [];
    const enConflit = new Set<string>();
    let n = 0;
    const nouvelle = (): Mutation => {
      const id = `r${Math.floor(hasard() * 6)}`;
      const m: Mutation = {
        op_uuid: `op${n++}`,
        type: hasard() < 0.8 ? 'upsert' : 'delete',
        table: 'ventes_factures',
        cree_le: String(n),
      };
      if (m.type === 'upsert') {
        m.record = { id, n };
        if (hasard() < 0.5) m.base_version = p.versions.get(id) ?? 0;
      } else m.id = id;
      if (hasard() < 0.05) p.refusees.add(m.op_uuid);
      faites.push(m);
      return m;
    };
    // A change made on the device: behind the changes already waiting, or sent at once
    // and queued when the send fails.
    const saisir = () => {
      const m = nouvelle();
      if (file.length) {
        file = avecMutation(file, m);
        return;
      }
      const issue = p.recevoir(m);
      if (issue.genre === 'horsLigne') file = avecMutation(file, m);
      if (issue.genre === 'conflit') enConflit.add(m.op_uuid);
    };
    let perturbations = true;
    const replay = async () => {
      const r = await rejouer(
        [...file],
        async (m) => {
          // The user goes on working while the replay waits on the network, which may drop.
          if (perturbations && hasard() < 0.2) saisir();
          if (perturbations && hasard() < 0.1) p.reseau = !p.reseau;
          if (perturbations && hasard() < 0.03) p.revoque = true;
          return p.recevoir(m);
        },
        () => file,
      );
      file = r.file;
      for (const c of r.conflits) enConflit.add(c.mutation.op_uuid);
    };

    for (let i = 0; i < 60; i++) {
      const x = hasard();
      if (x < 0.5) saisir();
      else if (x < 0.75) await replay();
      else if (x < 0.9) p.reseau = !p.reseau;
      else p.revoque = false;
    }
    // The link comes back for good and the session is reopened: the queue drains.
    perturbations = false;
    p.reseau = true;
    p.revoque = false;
    await replay();

    expect(file).toEqual([]);
    for (const m of faites) {
      const compte = p.appliquees.get(m.op_uuid) ?? 0;
      // Every change was applied exactly once, or met a conflict, or was refused.
      expect(compte === 1 || enConflit.has(m.op_uuid) || p.refusees.has(m.op_uuid)).toBe(true);
      expect(compte).toBeLessThanOrEqual(1);
    }
    // The principal received the changes in the order they were made.
    const rang = new Map(faites.map((m, i) => [m.op_uuid, i]));
    const recus = p.ordre.map((op) => rang.get(op)!);
    expect(recus).toEqual([...recus].sort((a, b) => a - b));
  });

  it('a replay with the link still down keeps all five, in order', async () => {
    const cinq = Array.from(
      { length: 5 },
      (_, i) => ({ op_uuid: `o${i}`, type: 'delete', table: 't', id: `${i}`, cree_le: '' }) as Mutation,
    );
    const r = await rejouer(
      cinq,
      async () => ({ genre: 'horsLigne' }),
      () => cinq,
    );
    expect(r.file).toEqual(cinq);
    expect(r.horsLigne).toBe(true);
  });

  it('with the link dropping after two of five, the last three stay; a revocation keeps all five', async () => {
    const cinq = Array.from(
      { length: 5 },
      (_, i) => ({ op_uuid: `o${i}`, type: 'delete', table: 't', id: `${i}`, cree_le: '' }) as Mutation,
    );
    let envois = 0;
    const coupure = await rejouer(
      cinq,
      async () => (++envois > 2 ? { genre: 'horsLigne' } : { genre: 'accepte' }),
      () => cinq,
    );
    expect(coupure.file.map((m) => m.op_uuid)).toEqual(['o2', 'o3', 'o4']);
    envois = 0;
    const revocation = await rejouer(
      cinq,
      async () => (++envois > 2 ? { genre: 'revoque', erreur: 'x' } : { genre: 'accepte' }),
      () => cinq,
    );
    expect([revocation.file, revocation.revoque]).toEqual([cinq, 'x']);
  });
});
