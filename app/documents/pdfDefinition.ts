// Layout of the A4 document model for the PDF writer. Pure data: the same definition is
// built in the rendering worker, on the main thread fallback and in tests.
import produit from '../../produit.json';
import { MARGES_PDF, type AlignH, type AlignementEffectif, type Densite } from './alignement';
import { colonnesChiffrees, insecables } from './chiffres';
import { profilPage, type DocumentA4, type PaireFiche, type SectionDocument } from './modele';

/* eslint-disable @typescript-eslint/no-explicit-any */
type Noeud = any;

const NAVY = '#1D3F91';
const OR = '#E8A808';
const TEXTE = '#111318';

/** The writer decodes PNG and JPEG only; any other image is left out rather than failing the page. */
const MOTIF_IMAGE_PDF = /^data:image\/(png|jpe?g);base64,[A-Za-z0-9+/]+={0,2}$/i;
/**
 * The base64 start of each format's signature: a file only named ".png" would make the
 * writer throw for the whole document.
 */
const SIGNATURES = { png: 'iVBORw0KGgo', jpg: '/9j/', jpeg: '/9j/' } as const;
export function imagePdf(url: string | null | undefined): string | null {
  if (typeof url !== 'string') return null;
  const u = url.replace(/\s+/g, '');
  const m = MOTIF_IMAGE_PDF.exec(u);
  if (!m) return null;
  const format = m[1].toLowerCase() as keyof typeof SIGNATURES;
  return u.slice(u.indexOf(',') + 1).startsWith(SIGNATURES[format]) ? u : null;
}

const cadre = (largeur: number, couleur: string, gauche: number, haut: number) => ({
  hLineWidth: () => largeur,
  vLineWidth: () => largeur,
  hLineColor: () => couleur,
  vLineColor: () => couleur,
  paddingLeft: () => gauche,
  paddingRight: () => gauche,
  paddingTop: () => haut,
  paddingBottom: () => haut,
});

function bande(largeur: number): Noeud {
  const navy = Math.round(largeur * 0.74);
  return {
    canvas: [
      { type: 'rect', x: 0, y: 0, w: navy, h: 5, color: NAVY },
      { type: 'rect', x: navy, y: 0, w: largeur - navy, h: 5, color: OR },
    ],
    margin: [0, 0, 0, 10],
  };
}

function entete(doc: DocumentA4): Noeud {
  const s = doc.structure;
  const gauche = [s.nomOrganisme, ...(s.niveaux ?? [])].map((l) => String(l ?? '').trim()).filter(Boolean);
  const droite = [
    ...String(s.mentionsDroite ?? '')
      .split(/\r?\n/)
      .filter((l) => l.trim() !== ''),
    ...(doc.reference ? [`Réf. : ${doc.reference}`] : []),
    `Date : ${doc.dateDocument}`,
  ];
  const logo = s.afficherLogo ? imagePdf(s.logoDataUrl) : null;
  return {
    columns: [
      {
        width: '*',
        stack: gauche.map((text) => ({ text })),
        fontSize: 9.5,
        bold: true,
        color: NAVY,
        alignment: 'left',
      },
      logo ? { width: 108, image: logo, fit: [96, 54], alignment: 'center' } : { width: 108, text: '' },
      { width: '*', stack: droite.map((text) => ({ text })), fontSize: 8.5, color: '#334155', alignment: 'right' },
    ],
    columnGap: 10,
    margin: [0, 0, 0, 10],
  };
}

function doubleFilet(largeur: number): Noeud {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0.75, x2: largeur, y2: 0.75, lineWidth: 1.5, lineColor: NAVY },
      { type: 'line', x1: 0, y1: 3.75, x2: largeur, y2: 3.75, lineWidth: 0.8, lineColor: OR },
    ],
    margin: [0, 0, 0, 14],
  };
}

function boite(p: PaireFiche): Noeud {
  const pleine = p.pleineLargeur;
  const texte = insecables(p.valeur);
  const valeur = pleine
    ? { text: texte, fontSize: 9.2, color: TEXTE, alignment: 'left' }
    : p.estMontant
      ? { text: texte, fontSize: 9.5, bold: true, color: NAVY, alignment: 'right' }
      : { text: texte, fontSize: 9.5, color: TEXTE, alignment: 'left' };
  return {
    table: {
      widths: ['*'],
      body: [
        [
          {
            stack: [
              { text: p.libelle.toUpperCase(), fontSize: 7.5, bold: true, color: '#475569', margin: [0, 0, 0, 2] },
              valeur,
            ],
            fillColor: !pleine && p.estMontant ? '#EEF2FF' : '#F8FAFC',
          },
        ],
      ],
    },
    layout: cadre(0.65, '#CBD5E1', pleine ? 7 : 6, 5),
  };
}

/** Rows of 2 (portrait) or 3 (landscape) boxes; a full-width box closes the row and stands alone. */
export function rangeesBoites(paires: readonly PaireFiche[], parRangee: number): PaireFiche[][] {
  const rangees: PaireFiche[][] = [];
  let courante: PaireFiche[] = [];
  for (const p of paires) {
    if (p.pleineLargeur) {
      if (courante.length) rangees.push(courante);
      rangees.push([p]);
      courante = [];
      continue;
    }
    courante.push(p);
    if (courante.length === parRangee) {
      rangees.push(courante);
      courante = [];
    }
  }
  if (courante.length) rangees.push(courante);
  return rangees;
}

function boites(doc: DocumentA4): Noeud[] {
  const parRangee = doc.orientation === 'landscape' ? 3 : 2;
  return rangeesBoites(doc.pairesFiche ?? [], parRangee).map((r) => {
    if (r.length === 1 && r[0].pleineLargeur) return { ...boite(r[0]), margin: [0, 0, 0, 6] };
    const colonnes: Noeud[] = r.map((p) => ({ width: '*', stack: [boite(p)] }));
    while (colonnes.length < parRangee) colonnes.push({ width: '*', text: '' });
    return { columns: colonnes, columnGap: 8, margin: [0, 0, 0, 6] };
  });
}

/** Text size of the table: smaller when many columns share the page. */
export function tailleTexteTableau(orientation: DocumentA4['orientation'], colonnes: number): number {
  if (orientation === 'landscape') return colonnes >= 8 ? 8 : 8.5;
  return colonnes >= 6 ? 8.2 : 9;
}

/** Extra space above/below a cell's text so it sits at the top, middle or bottom. */
export function margeVerticale(a: Partial<AlignementEffectif> | undefined): [number, number] {
  const pad = a?.pad;
  const b = pad === 'confort' ? 4 : pad === 'compact' ? 1.5 : 2.5;
  if (a?.v === 'top') return [0, 2 * b];
  if (a?.v === 'bottom') return [2 * b, 0];
  if (pad === 'confort') return [b, b];
  return [0, 0];
}

const celluleTexte = (
  text: string,
  a: Partial<AlignementEffectif> | undefined,
  h: AlignH,
  extra: Noeud = {},
): Noeud => {
  const [haut, bas] = margeVerticale(a);
  return { text: insecables(text), alignment: h, ...(haut || bas ? { margin: [0, haut, 0, bas] } : {}), ...extra };
};

/**
 * Column widths: a column of figures takes the width of its widest value (its amounts
 * never break, their spaces being no-break ones); the text columns share the rest
 * equally. A table of figures only keeps equal widths.
 */
export function largeursColonnes(doc: Pick<DocumentA4, 'entetes' | 'lignes' | 'ligneTotaux'>): string[] {
  const chiffres = colonnesChiffrees(doc);
  if (chiffres.every(Boolean)) return chiffres.map(() => '*');
  return chiffres.map((c) => (c ? 'auto' : '*'));
}

function tableau(doc: DocumentA4): Noeud {
  const n = doc.entetes.length;
  const portrait = doc.orientation !== 'landscape';
  const densite: Densite = MARGES_PDF[doc.densiteTableau] ? doc.densiteTableau : 'normal';
  const m = MARGES_PDF[densite];
  const horizontal = portrait ? Math.max(3.5, m.h - 0.5) : m.h;
  const hParDefaut = (i: number): AlignH => doc.alignements[i] ?? 'left';
  const corps: Noeud[][] = [
    doc.entetes.map((e, i) =>
      celluleTexte(e, doc.alignementsEntetes[i], doc.alignementsEntetes[i]?.h ?? hParDefaut(i), {
        bold: true,
        color: '#FFFFFF',
        fillColor: NAVY,
      }),
    ),
  ];
  doc.lignes.forEach((ligne, r) => {
    const fond = r % 2 === 1 ? { fillColor: '#F8FAFC' } : {};
    corps.push(
      Array.from({ length: n }, (_, i) => {
        const a = doc.alignementsCellules[r]?.[i];
        return celluleTexte(ligne[i] ?? '', a, a?.h ?? hParDefaut(i), fond);
      }),
    );
  });
  if (doc.ligneTotaux) {
    corps.push(
      Array.from({ length: n }, (_, i) => ({
        text: insecables(doc.ligneTotaux![i] ?? ''),
        alignment: hParDefaut(i),
        bold: true,
        fillColor: '#E4E7EC',
      })),
    );
  }
  return {
    table: { headerRows: 1, dontBreakRows: true, widths: largeursColonnes(doc), body: corps },
    fontSize: tailleTexteTableau(doc.orientation, n),
    layout: {
      hLineWidth: (i: number, node: Noeud) => (i === 0 || i === 1 || i === node.table.body.length ? 0.9 : 0.65),
      vLineWidth: (i: number, node: Noeud) => (i === 0 || i === node.table.widths.length ? 0.9 : 0.65),
      hLineColor: (i: number, node: Noeud) => (i === 0 || i === node.table.body.length ? '#64748B' : '#94A3B8'),
      vLineColor: (i: number, node: Noeud) => (i === 0 || i === node.table.widths.length ? '#64748B' : '#94A3B8'),
      paddingLeft: () => horizontal,
      paddingRight: () => horizontal,
      paddingTop: () => m.v,
      paddingBottom: () => m.v,
    },
    margin: [0, 0, 0, 8],
  };
}

function section(s: SectionDocument): Noeud {
  const contenu: Noeud[] = [{ text: s.titre, fontSize: 10.5, bold: true, color: NAVY, margin: [0, 0, 0, 4] }];
  for (const p of s.paragraphes ?? [])
    contenu.push({ text: insecables(p), fontSize: 9, lineHeight: 1.35, margin: [0, 0, 0, 4] });
  if (s.points?.length)
    contenu.push({ ul: s.points.map(insecables), fontSize: 8.8, lineHeight: 1.3, margin: [8, 0, 0, 4] });
  if (s.tableau && s.tableau.entetes.length) {
    const n = s.tableau.entetes.length;
    contenu.push({
      table: {
        headerRows: 1,
        widths: Array(n).fill('*'),
        body: [
          s.tableau.entetes.map((e) => ({ text: e, bold: true, color: '#FFFFFF', fillColor: NAVY })),
          ...s.tableau.lignes.map((l, r) =>
            Array.from({ length: n }, (_, i) => ({
              text: insecables(l[i] ?? ''),
              ...(r % 2 === 1 ? { fillColor: '#F8FAFC' } : {}),
            })),
          ),
        ],
      },
      fontSize: 8.2,
      layout: cadre(0.7, '#94A3B8', 5, 4),
      margin: [0, 2, 0, 4],
    });
  }
  if (s.encadre === 'simple' || s.encadre === 'juridique') {
    const juridique = s.encadre === 'juridique';
    return {
      table: { widths: ['*'], body: [[{ stack: contenu, fillColor: juridique ? '#FFFBEB' : '#F8FAFC' }]] },
      layout: cadre(0.75, juridique ? OR : '#CBD5E1', 8, 6),
      margin: [0, 3, 0, 7],
    };
  }
  return { stack: contenu, margin: [0, 3, 0, 7] };
}

function sommeEnLettres(texte: string): Noeud {
  return {
    table: {
      widths: ['*'],
      body: [
        [
          {
            text: [
              { text: 'Arrêté le présent document à la somme de : ', bold: true, color: NAVY },
              { text: `${texte}.`, bold: true, color: TEXTE },
            ],
            fontSize: 9.2,
            fillColor: '#EEF2FF',
          },
        ],
      ],
    },
    layout: cadre(0.8, NAVY, 8, 6),
    margin: [0, 6, 0, 6],
  };
}

function signature(doc: DocumentA4): Noeud {
  const s = doc.structure;
  const sig = s.apposerSignature ? imagePdf(s.signatureDataUrl) : null;
  const cachet = s.apposerCachet ? imagePdf(s.cachetDataUrl) : null;
  const lignes: Noeud[] = [
    {
      text: `Fait à ${String(s.villeSignature ?? '').trim() || '________'}, le ${doc.dateDocument}`,
      fontSize: 8.5,
      color: '#475569',
      margin: [0, 0, 0, 5],
    },
    {
      text: String(s.signataireFonction ?? '').trim() || 'Le Responsable',
      fontSize: 10,
      bold: true,
      margin: [0, 0, 0, 8],
    },
  ];
  if (sig || cachet) {
    const images: Noeud[] = [];
    if (sig) images.push({ image: sig, fit: [105, 64], width: 105 });
    if (cachet) images.push({ image: cachet, fit: [72, 72], width: 72 });
    lignes.push({ columns: [{ width: '*', text: '' }, ...images, { width: '*', text: '' }], columnGap: 8 });
    lignes.push({ text: 'Signature importée', fontSize: 7, italics: true, color: '#64748B' });
  } else {
    lignes.push({ text: 'Signature et cachet', fontSize: 8, color: '#5A6070', margin: [0, 18, 0, 32] });
  }
  const nom = [s.signataireTitre, s.signataireNom]
    .map((x) => String(x ?? '').trim())
    .filter(Boolean)
    .join(' ');
  if (nom) lignes.push({ text: nom, fontSize: 10, bold: true, color: NAVY });
  return {
    columns: [
      { width: '*', text: '' },
      { width: 240, stack: lignes, alignment: 'center' },
    ],
    unbreakable: true,
    margin: [0, 18, 0, 0],
  };
}

/** Footer text of one page. */
export const textePied = (orientation: DocumentA4['orientation'], page: number, pages: number) =>
  `${orientation === 'landscape' ? 'A4 Paysage' : 'A4 Portrait'} · Page ${page} sur ${pages}`;

export function definitionPdf(doc: DocumentA4): Noeud {
  const profil = profilPage(doc.orientation);
  const largeur = profil.largeurUtile;
  const contenu: Noeud[] = [bande(largeur), entete(doc), doubleFilet(largeur)];
  contenu.push({
    text: String(doc.titre ?? '').toUpperCase(),
    fontSize: 13.5,
    bold: true,
    color: TEXTE,
    alignment: 'center',
    margin: [0, 0, 0, doc.sousTitre ? 4 : 12],
  });
  if (doc.sousTitre)
    contenu.push({ text: doc.sousTitre, fontSize: 8.5, color: '#475569', alignment: 'center', margin: [0, 0, 0, 12] });
  contenu.push(...boites(doc));
  if (doc.entetes.length > 0) contenu.push(tableau(doc));
  for (const s of doc.sections ?? []) contenu.push(section(s));
  if (doc.mentionSommeEnLettres) contenu.push(sommeEnLettres(doc.mentionSommeEnLettres));
  if (doc.signable) contenu.push(signature(doc));
  return {
    pageSize: 'A4',
    pageOrientation: doc.orientation === 'landscape' ? 'landscape' : 'portrait',
    pageMargins: [profil.margePdf, profil.margePdf, profil.margePdf, profil.margeBasPdf],
    info: { title: String(doc.titre ?? ''), creator: produit.nom, producer: produit.nom },
    defaultStyle: { font: 'Roboto', fontSize: profil.taillePolice, color: TEXTE },
    content: contenu,
    footer: (page: number, pages: number) => ({
      columns: [
        { width: '*', text: '' },
        { width: 'auto', text: textePied(doc.orientation, page, pages), alignment: 'right' },
      ],
      margin: [profil.margePdf, 8, profil.margePdf, 0],
      fontSize: 7.5,
      color: '#5A6070',
    }),
  };
}
