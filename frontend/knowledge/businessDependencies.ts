// What every agent run hands the business tools: the document data service as file service
// and the knowledge facade with positional arguments.
import type { BusinessDependencies } from './BusinessToolsPlugin';
import { documentDataService } from './DocumentDataService';
import { KnowledgeService } from './KnowledgeService';

export const businessDependencies: BusinessDependencies = {
  fileService: {
    listFiles: (options) => documentDataService.listFiles(options),
    readFile: (id) => documentDataService.readFile(id),
    writeFile: (id, content) => documentDataService.writeFile(id, content),
    copyFile: (id, newTitle, targetParentId) => documentDataService.copyFile(id, newTitle, targetParentId),
  },
  knowledgeService: {
    createDocument: (title, content, fileType, parentId) =>
      KnowledgeService.createDocument({ title, content, file_type: fileType, parent_id: parentId }),
    createFolder: (title, parentId) => KnowledgeService.createFolder({ title, parent_id: parentId }),
    getOrCreateFolder: (title, parentId) => KnowledgeService.getOrCreateFolder({ title, parent_id: parentId }),
    deleteResource: (id, type) => KnowledgeService.deleteResource({ id, type }),
    renameResource: (id, type, newName) => KnowledgeService.renameResource({ id, type, new_name: newName }),
    moveResource: (id, type, targetParentId) => KnowledgeService.moveResource({ id, type, target_parent_id: targetParentId }),
  },
};
