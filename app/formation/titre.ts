// Certificates and the diploma: issued in the maker's name with its own header,
// signature and stamp, unlike business documents. What they say, their PDF layout and
// their HTML print page all come from one description.
import { dateDuJour } from '../commun/temps';
import { echapperHtml } from '../documents/html';
import type { Orientation } from '../documents/modele';
import { NOMBRE_QUESTIONS, NOTE_MAX, SEUIL, quatreChiffres, type ProgresFormation } from './notation';
import { APPLICATION, EDITEUR, MANAGER, PREFIXE, SLOGAN, VERSION, WHATSAPP } from './produit';
import type { MediasEditeur } from './medias';

export type TypeTitre = 'certificat' | 'diplome';

export interface DonneesTitre {
  typeTitre: TypeTitre;
  /** Certificate only. */
  moduleNom?: string;
  note: number;
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
  apprenant: string;
  orientation: Orientation;
}

/** Mark printed on a certificate whose record holds none. */
const NOTE_CERTIFICAT_PAR_DEFAUT = 16;

/** A passed module's certificate, from the learner's stored record. */
export function donneesCertificat(
  module: { id: string; nom: string },
  progres: ProgresFormation | undefined,
  apprenant: string,
  maintenant: Date = new Date(),
): DonneesTitre {
  const aujourdHui = dateDuJour(maintenant);
  return {
    typeTitre: 'certificat',
    moduleNom: module.nom,
    note: typeof progres?.note === 'number' ? progres.note : NOTE_CERTIFICAT_PAR_DEFAUT,
    dateReussite: progres?.date_reussite || aujourdHui,
    dateDelivrance: progres?.date_delivrance || aujourdHui,
    reference: progres?.reference || `CERT-${PREFIXE}-${module.id.toUpperCase()}`,
    apprenant,
    orientation: 'portrait',
  };
}

/** The diploma is not stored: each opening issues it today under a fresh reference. */
export function donneesDiplome(apprenant: string, maintenant: Date = new Date()): DonneesTitre {
  const aujourdHui = dateDuJour(maintenant);
  return {
    typeTitre: 'diplome',
    note: NOTE_MAX,
    dateReussite: aujourdHui,
    dateDelivrance: aujourdHui,
    reference: `DIPL-${PREFIXE}-${quatreChiffres(maintenant.getTime())}`,
    apprenant,
    orientation: 'portrait',
  };
}

export const intituleTitre = (d: DonneesTitre) =>
  d.typeTitre === 'diplome'
    ? 'DIPLÔME OFFICIEL VESTRA DE FIN DE FORMATION'
    : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE';

/** Body text of the preview and the printed page. */
export function texteTitre(d: DonneesTitre): string {
  return d.typeTitre === 'diplome'
    ? `${EDITEUR} certifie que ${d.apprenant} a réussi l'intégralité des ${NOMBRE_QUESTIONS} modules de formation officielle à l'utilisation de ${APPLICATION}.`
    : `${EDITEUR} certifie que ${d.apprenant} a réussi le module « ${d.moduleNom} » de ${APPLICATION} avec la note vérifiée de ${d.note}/${NOTE_MAX}.`;
}

/** Body text of the PDF, which also recalls the pass mark and the version. */
export function texteTitrePdf(d: DonneesTitre): string {
  return d.typeTitre === 'diplome'
    ? `${EDITEUR} certifie que ${d.apprenant} a complété et réussi avec succès l'ensemble des ${NOMBRE_QUESTIONS} modules de la formation officielle à l'utilisation de l'application métier ${APPLICATION} (v${VERSION}).`
    : `${EDITEUR} certifie que ${d.apprenant} a réussi avec succès le module « ${d.moduleNom} » de la formation officielle à l'utilisation de ${APPLICATION}, avec la note vérifiée de ${d.note}/${NOTE_MAX} (seuil requis : ${SEUIL}/${NOTE_MAX}).`;
}

/** Rows of the PDF's summary table. */
export function lignesRecapitulatif(d: DonneesTitre): [string, string][] {
  return [
    ['Application métier', `${APPLICATION} (v${VERSION})`],
    d.typeTitre === 'diplome'
      ? ['Parcours validé', `Intégralité des ${NOMBRE_QUESTIONS} modules métier`]
      : ['Module validé', `${d.moduleNom} — Note ${d.note}/${NOTE_MAX}`],
    ['Date de réussite / Date de délivrance', `${d.dateReussite} / ${d.dateDelivrance}`],
  ];
}

export const nomFichierTitre = (d: DonneesTitre) =>
  `${d.typeTitre === 'diplome' ? 'Diplome' : 'Certificat'}-VESTRA-${d.reference}.pdf`;

export const VILLE_DELIVRANCE = 'Brazzaville';

const NAVY = '#1D3F91';
const OR = '#E8A808';
const TEXTE = '#111318';

/* eslint-disable @typescript-eslint/no-explicit-any */
type Noeud = any;

const MARGES_PDF = { gauche: 36, haut: 32, droite: 36, bas: 40 } as const;
export const largeurUtileTitre = (o: Orientation) => (o === 'landscape' ? 770 : 523);

/** The PDF writer's description of the certificate or diploma. */
export function definitionPdfTitre(d: DonneesTitre, medias: MediasEditeur): Noeud {
  const largeur = largeurUtileTitre(d.orientation);
  const navy = Math.round(largeur * 0.74);
  const paysage = d.orientation === 'landscape';
  // Landscape has less height: the same content, closer together.
  const ecart = (portrait: number, horizontal: number) => (paysage ? horizontal : portrait);
  const contenu: Noeud[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: navy, h: 8, color: NAVY },
        { type: 'rect', x: navy, y: 0, w: largeur - navy, h: 8, color: OR },
      ],
      margin: [0, 0, 0, 14],
    },
    {
      columns: [
        {
          width: '*',
          stack: [
            { text: EDITEUR, fontSize: 16, bold: true, color: NAVY },
            { text: SLOGAN, fontSize: 8.5, italics: true, color: '#475569', margin: [0, 2, 0, 2] },
            ...(WHATSAPP ? [{ text: `WhatsApp officiel : ${WHATSAPP}`, fontSize: 8.5 }] : []),
          ],
        },
        { width: 130, image: medias.logo, fit: [120, 60], alignment: 'center' },
        {
          width: '*',
          alignment: 'right',
          stack: [
            { text: `Réf. : ${d.reference}`, fontSize: 9, bold: true },
            { text: `Réussite : ${d.dateReussite}`, fontSize: 8.5, color: '#334155', margin: [0, 2, 0, 0] },
            { text: `Délivré le : ${d.dateDelivrance}`, fontSize: 8.5, color: '#334155' },
          ],
        },
      ],
      columnGap: 10,
      margin: [0, 0, 0, 12],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0.9, x2: largeur, y2: 0.9, lineWidth: 1.8, lineColor: NAVY },
        { type: 'line', x1: 0, y1: 3.9, x2: largeur, y2: 3.9, lineWidth: 0.9, lineColor: OR },
      ],
      margin: [0, 0, 0, ecart(20, 14)],
    },
    {
      text: intituleTitre(d),
      fontSize: 17,
      bold: true,
      color: NAVY,
      alignment: 'center',
      margin: [0, 0, 0, ecart(26, 10)],
    },
    { text: 'Décerné à', fontSize: 11, color: '#5A6070', alignment: 'center', margin: [0, 0, 0, ecart(6, 4)] },
    { text: d.apprenant, fontSize: 20, bold: true, alignment: 'center', margin: [0, 0, 0, ecart(16, 8)] },
    {
      text: texteTitrePdf(d),
      fontSize: 11.5,
      lineHeight: 1.5,
      alignment: 'center',
      margin: [20, 0, 20, ecart(26, 10)],
    },
    {
      table: {
        widths: [paysage ? 250 : 190, '*'],
        body: lignesRecapitulatif(d).map(([libelle, valeur]) => [
          { text: libelle, bold: true, fillColor: '#F8FAFC' },
          { text: valeur },
        ]),
      },
      layout: {
        hLineWidth: () => 0.75,
        vLineWidth: () => 0.75,
        hLineColor: () => '#94A3B8',
        vLineColor: () => '#94A3B8',
        paddingLeft: () => 8,
        paddingRight: () => 8,
        paddingTop: () => 6,
        paddingBottom: () => 6,
      },
      margin: [0, 0, 0, ecart(40, 10)],
    },
    {
      columns: [
        { width: '*', text: '' },
        {
          width: 270,
          alignment: 'center',
          stack: [
            {
              text: `Fait à ${VILLE_DELIVRANCE}, le ${d.dateDelivrance}`,
              fontSize: 9,
              color: '#475569',
              margin: [0, 0, 0, 4],
            },
            { text: `POUR ${EDITEUR}`, fontSize: 8.5, bold: true, color: NAVY },
            { text: 'Le Manager', fontSize: 12, bold: true, margin: [0, 2, 0, 4] },
            {
              columns: [
                { width: '*', text: '' },
                { width: 118, image: medias.signature, fit: [118, 76] },
                { width: 94, image: medias.cachet, fit: [94, 94] },
                { width: '*', text: '' },
              ],
              columnGap: 8,
            },
            {
              canvas: [{ type: 'line', x1: 35, y1: 0, x2: 235, y2: 0, lineWidth: 1.2, lineColor: OR }],
              margin: [0, 4, 0, 4],
            },
            { text: MANAGER, fontSize: 11.5, bold: true, color: NAVY },
          ],
        },
      ],
      unbreakable: true,
    },
  ];
  return {
    pageSize: 'A4',
    pageOrientation: paysage ? 'landscape' : 'portrait',
    pageMargins: [MARGES_PDF.gauche, MARGES_PDF.haut, MARGES_PDF.droite, MARGES_PDF.bas],
    info: { title: intituleTitre(d), creator: APPLICATION, producer: APPLICATION },
    defaultStyle: { font: 'Roboto', fontSize: 10, color: TEXTE },
    content: contenu,
    footer: (page: number, pages: number) => ({
      columns: [
        { width: '*', text: `${EDITEUR} — ${SLOGAN}${WHATSAPP ? ` · ${WHATSAPP}` : ''}` },
        { width: 'auto', text: `Réf. ${d.reference} · Page ${page} sur ${pages}`, alignment: 'right' },
      ],
      margin: [MARGES_PDF.gauche, 14, MARGES_PDF.droite, 0],
      fontSize: 7.5,
      color: '#5A6070',
    }),
  };
}

/**
 * The printed page (A4, 12 mm margins): same header, title, learner and text. On screen
 * the same page shows in the preview, where the margins become padding.
 */
export function htmlTitre(d: DonneesTitre, medias: MediasEditeur): string {
  const paysage = d.orientation === 'landscape';
  const h = echapperHtml;
  return (
    `<!DOCTYPE html>
<html lang="fr"><head><meta charset="utf-8"><title>${h(intituleTitre(d))}</title>
<style>
@page{size:A4 ${paysage ? 'landscape' : 'portrait'};margin:12mm}
*{box-sizing:border-box}
html,body{margin:0;padding:0;background:#fff}
body{font-family:Roboto,Inter,Arial,sans-serif;color:${TEXTE};font-size:13px;-webkit-print-color-adjust:exact;print-color-adjust:exact}
body{display:flex;flex-direction:column}
@media screen{body{padding:12mm;min-height:100vh}}
@media print{body{height:${paysage ? 183 : 270}mm}}
.bande{display:flex;height:10px}.bande .n{width:74%;background:${NAVY}}.bande .o{flex:1;background:${OR}}
.entete{display:grid;grid-template-columns:1fr 170px 1fr;gap:12px;align-items:center;padding:16px 0 14px}
.editeur{font-size:21px;font-weight:700;color:${NAVY}}
.slogan{font-size:11.5px;font-style:italic;color:#475569;margin:2px 0}
.wa{font-size:11.5px}
.logo{text-align:center}.logo img{max-width:160px;max-height:80px}
.droite{text-align:right;font-size:11.5px;color:#334155;line-height:1.45}.droite b{color:${TEXTE};font-size:12px}
.filets{border-top:2.4px solid ${NAVY};padding-top:3px}.filets div{border-top:1.2px solid ${OR}}
h1{text-align:center;color:${NAVY};font-size:23px;margin:${paysage ? 18 : 30}px 0 ${paysage ? 12 : 22}px}
.decerne{text-align:center;color:#5A6070;font-size:15px}
.apprenant{text-align:center;font-size:27px;font-weight:700;margin:6px 0 ${paysage ? 12 : 18}px;overflow-wrap:anywhere}
.texte{text-align:center;font-size:15.5px;line-height:1.5;margin:0 26px}
.signature{width:360px;margin:${paysage ? 18 : 40}px 0 0 auto;text-align:center;break-inside:avoid}
.signature .lieu{font-size:12px;color:#475569}
.signature .pour{font-size:11.5px;font-weight:700;color:${NAVY};margin-top:5px}
.signature .role{font-size:16px;font-weight:700;margin:2px 0 6px}
.signature .images{display:flex;justify-content:center;align-items:center;gap:10px}
.signature .sig{width:157px;height:101px;object-fit:contain}.signature .cachet{width:125px;height:125px;object-fit:contain}
.signature .or{border-top:1.6px solid ${OR};margin:6px 46px}
.signature .nom{font-size:15px;font-weight:700;color:${NAVY}}
.pied{display:flex;justify-content:space-between;gap:12px;margin-top:auto;padding-top:16px;font-size:10px;color:#5A6070}
</style></head><body>
<div class="bande"><div class="n"></div><div class="o"></div></div>
<header class="entete"><div><div class="editeur">${h(EDITEUR)}</div><div class="slogan">${h(SLOGAN)}</div>` +
    (WHATSAPP ? `<div class="wa">WhatsApp officiel : ${h(WHATSAPP)}</div>` : '') +
    `</div>` +
    `<div class="logo"><img alt="Logo ${h(EDITEUR)}" src="${h(medias.logo)}"></div>` +
    `<div class="droite"><b>Réf. : ${h(d.reference)}</b><br>Réussite : ${h(d.dateReussite)}<br>Délivré le : ${h(d.dateDelivrance)}</div></header>
<div class="filets"><div></div></div>
<h1>${h(intituleTitre(d))}</h1>
<div class="decerne">Décerné à</div>
<div class="apprenant">${h(d.apprenant)}</div>
<p class="texte">${h(texteTitre(d))}</p>
<div class="signature"><div class="lieu">Fait à ${VILLE_DELIVRANCE}, le ${h(d.dateDelivrance)}</div>` +
    `<div class="pour">POUR ${h(EDITEUR)}</div><div class="role">Le Manager</div>` +
    `<div class="images"><img class="sig" alt="Signature du Manager" src="${h(medias.signature)}">` +
    `<img class="cachet" alt="Cachet ${h(EDITEUR)}" src="${h(medias.cachet)}"></div>` +
    `<div class="or"></div><div class="nom">${h(MANAGER)}</div></div>
<footer class="pied"><span>${h(EDITEUR)} — ${h(SLOGAN)}</span><span>Page 1 sur 1</span></footer>
</body></html>`
  );
}
