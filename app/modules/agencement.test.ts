import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import {
  MARGES_CHAMP,
  agencementLignes,
  colonnesTelephone,
  largeurMinimaleChamp,
  placerChamps,
  pourcentagesLigne,
  valeurTemoin,
} from './agencement';

describe('agencementLignes', () => {
  const rangs = (moduleId: string) => {
    const m = moduleParId(moduleId);
    const a = agencementLignes(m.champs);
    const lignes: string[][] = [];
    for (const c of m.champs) {
      const x = a[c.cle];
      (lignes[x.ligneIndex] ??= []).push(`${c.cle} ${x.pourcentage}`);
    }
    return lignes.map((l) => l.join(', ')).join(' | ');
  };
  it.each([
    [
      'module1',
      'numero 25, date_vente 25, client_nom 50 | designation 45, quantite 11, prix_unitaire 22, montant_total 22 | montant_verse 25, reste_a_payer 25, mode_reglement 25, statut 25 | observations 100',
    ],
    ['module2', 'code_client 20, nom_complet 40, telephone 20, ville 20 | segment 50, statut 50 | notes_client 100'],
    [
      'module3',
      'reference_article 20, designation 40, categorie 30, quantite_stock 10 | seuil_alerte 20, prix_unitaire 40, valeur_stock 40 | statut 40, emplacement 60',
    ],
    [
      'module4',
      'reference_mvt 25, date_mvt 25, type_mouvement 25, mode_paiement 25 | motif 50, montant_mvt 25, statut 25 | observations 100',
    ],
    [
      'module5',
      'reference_dep 29, date_depense 28, categorie 43 | beneficiaire 50, montant_depense 25, statut 25 | observations 100',
    ],
  ])('%s', (moduleId, attendu) => {
    expect(rangs(moduleId)).toBe(attendu);
  });
  it.each([
    [[10], [100]],
    [
      [40, 10],
      [80, 20],
    ],
    [
      [20, 20, 30],
      [29, 28, 43],
    ],
    [
      [40, 10, 20, 20],
      [45, 11, 22, 22],
    ],
    [
      [20, 40, 20, 20],
      [20, 40, 20, 20],
    ],
    [
      [40, 40, 30],
      [37, 36, 27],
    ],
  ])('row weights %j give %j', (poids, attendu) => {
    const r = pourcentagesLigne(poids);
    expect(r).toEqual(attendu);
    expect(r.reduce((a, b) => a + b, 0)).toBe(100);
  });
  it('a lone small field joins the previous row when it fits', () => {
    const a = agencementLignes([
      { cle: 'nom_complet', libelle: 'Nom', type: 'texte' },
      { cle: 'designation', libelle: 'Désignation', type: 'texte' },
      { cle: 'quantite', libelle: 'Quantité', type: 'entier' },
    ]);
    expect([a.nom_complet.ligneIndex, a.designation.ligneIndex, a.quantite.ligneIndex]).toEqual([0, 0, 0]);
    expect(a.quantite.pourcentage).toBe(11);
  });
  it('a full-width field always takes a row alone', () => {
    const a = agencementLignes([
      { cle: 'numero', libelle: 'N', type: 'texte' },
      { cle: 'notes', libelle: 'Notes', type: 'textarea' },
      { cle: 'quantite', libelle: 'Qté', type: 'entier' },
    ]);
    expect([a.numero, a.notes, a.quantite].map((x) => [x.ligneIndex, x.pourcentage])).toEqual([
      [0, 100],
      [1, 100],
      [2, 100],
    ]);
  });
});

describe('colonnesTelephone', () => {
  const demis: Record<string, string[]> = {
    module1: ['numero', 'date_vente', 'quantite', 'prix_unitaire', 'mode_reglement', 'statut'],
    module2: ['telephone', 'ville', 'segment', 'statut'],
    module3: ['categorie', 'quantite_stock', 'seuil_alerte', 'prix_unitaire'],
    module4: ['reference_mvt', 'date_mvt', 'type_mouvement', 'mode_paiement', 'montant_mvt', 'statut'],
    module5: ['reference_dep', 'date_depense', 'montant_depense', 'statut'],
  };
  it.each(Object.entries(demis))('%s', (moduleId, attendus) => {
    const m = moduleParId(moduleId);
    const c = colonnesTelephone(m.champs);
    expect(m.champs.filter((x) => c[x.cle] === 'half').map((x) => x.cle)).toEqual(attendus);
    expect(m.champs.filter((x) => c[x.cle] !== 'half').every((x) => c[x.cle] === 'full')).toBe(true);
  });
  it('three narrow numbers of one kind form a trio', () => {
    const c = colonnesTelephone([
      { cle: 'nb_a', libelle: 'A', type: 'entier' },
      { cle: 'nb_b', libelle: 'B', type: 'entier' },
      { cle: 'nb_c', libelle: 'C', type: 'entier' },
      { cle: 'nb_d', libelle: 'D', type: 'entier' },
    ]);
    expect(c).toEqual({ nb_a: 'third', nb_b: 'third', nb_c: 'third', nb_d: 'full' });
  });
});

describe('least width of a field', () => {
  it('takes the wider of its label line and its widest value in the input', () => {
    expect(largeurMinimaleChamp('montant', { libelle: 120, valeur: 100 })).toBe(
      Math.ceil(Math.max(120 + MARGES_CHAMP.marqueur, 100 + MARGES_CHAMP.saisie) + MARGES_CHAMP.cadre),
    );
    // The date field has no "?" marker but a calendar button beside its input.
    expect(largeurMinimaleChamp('date', { libelle: 30, valeur: 80 })).toBe(
      80 + MARGES_CHAMP.saisie + MARGES_CHAMP.calendrier + MARGES_CHAMP.cadre,
    );
    expect(largeurMinimaleChamp('texte', { libelle: 40, valeur: null })).toBeGreaterThan(100);
  });
  it('sizes dates in full, amounts in the billions and counts in hundreds of thousands', () => {
    expect(valeurTemoin({ cle: 'date_vente', type: 'date' })).toBe('00/00/0000');
    expect(valeurTemoin({ cle: 'prix_unitaire', type: 'montant' })).toBe('9 999 999 999');
    expect(valeurTemoin({ cle: 'montant_total', type: 'calcule' }, 'CDF')).toBe('9 999 999 999 CDF');
    expect(valeurTemoin({ cle: 'quantite', type: 'entier' })).toBe('999 999');
    expect(valeurTemoin({ cle: 'telephone', type: 'texte' })).not.toBeNull();
    expect(valeurTemoin({ cle: 'client_nom', type: 'texte' })).toBeNull();
  });
});

describe('placerChamps', () => {
  const ventes = moduleParId('module1');
  const agencement = agencementLignes(ventes.champs);
  const cles = ventes.champs.map((c) => c.cle);
  const minimums = (m: Record<string, number>) => Object.fromEntries(cles.map((k) => [k, m[k] ?? 100]));
  const lignes = (p: ReturnType<typeof placerChamps>) => {
    const sortie: string[][] = [];
    for (const k of cles) {
      if (p[k].nouvelleLigne || sortie.length === 0) sortie.push([]);
      sortie[sortie.length - 1].push(k);
    }
    return sortie.map((l) => l.join(' '));
  };
  it('keeps the shares of the layout when every field has room', () => {
    const p = placerChamps(cles, agencement, minimums({}), 1000);
    expect(cles.map((k) => Math.round(p[k].largeur))).toEqual(cles.map((k) => agencement[k].pourcentage));
    expect(lignes(p)).toHaveLength(4);
  });
  it('narrows the fields that can give room before wrapping', () => {
    const p = placerChamps(cles, agencement, minimums({ quantite: 100, prix_unitaire: 180 }), 700);
    // Second row: designation 45, quantite 11, prix_unitaire 22, montant_total 22 on 700 px.
    expect((p.quantite.largeur / 100) * 700).toBeGreaterThanOrEqual(99.9);
    expect((p.prix_unitaire.largeur / 100) * 700).toBeGreaterThanOrEqual(179.9);
    expect(p.prix_unitaire.nouvelleLigne).toBe(false);
    const ligne = ['designation', 'quantite', 'prix_unitaire', 'montant_total'];
    expect(ligne.reduce((s, k) => s + p[k].largeur, 0)).toBeLessThanOrEqual(100);
  });
  it('puts the last fields of a row that cannot fit on a second line, never below their least width', () => {
    const p = placerChamps(
      cles,
      agencement,
      minimums({ designation: 200, montant_total: 220, prix_unitaire: 190 }),
      640,
    );
    expect(lignes(p)).toEqual([
      'numero date_vente client_nom',
      'designation quantite prix_unitaire',
      'montant_total',
      'montant_verse reste_a_payer mode_reglement statut',
      'observations',
    ]);
    expect(p.montant_total.largeur).toBe(100);
    for (const k of cles)
      expect((p[k].largeur / 100) * 640).toBeGreaterThanOrEqual(
        Math.min(640, minimums({ designation: 200, montant_total: 220, prix_unitaire: 190 })[k]) - 0.01,
      );
  });
  it('keeps the layout shares until the form is measured', () => {
    const p = placerChamps(cles, agencement, minimums({}), 0);
    expect(p.quantite).toEqual({ largeur: 11, nouvelleLigne: false });
    expect(p.designation).toEqual({ largeur: 45, nouvelleLigne: true });
  });
});
